// Keeps the module library non-empty while its folders fill it.
namespace nimbrel { int moduleAnchor = 0; }
