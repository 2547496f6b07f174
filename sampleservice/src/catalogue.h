// The sample service's catalogue: enterprises, category types and
// components of both editions, read once at start from the data folder's
// TSV files (UTF-8). Read-only after Load, so every connection thread may
// read it without a lock.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sample {

// Editions as the data files name them.
extern const char kEditionRebar[];         // "rbr"
extern const char kEditionInstallation[];  // "mep"

// One downloadable file; absent when the component has none.
struct FileRecord {
    std::string alias;        // plain name, no extension (pictures are cached as alias + ".jpg")
    std::string description;
    std::string fileName;     // name inside its folder
    std::string folder;       // "files" or "pictures"
    std::string md5;          // lower-case hex
    int size = 0;
};

struct Component {
    int fileId = 0;
    std::string edition;
    int enterpriseId = 0;
    std::string enterpriseName;
    std::string bigTypeName, smallTypeName, title, version;
    std::string coding;                 // rebar edition
    std::string company, productModel;  // installation edition
    std::string major;                  // installation edition; empty = every major
    std::optional<std::string> author;  // absent in some records, empty in others
    std::optional<FileRecord> file, summary, picture;
};

struct SmallType {
    std::string name, code;
};
struct BigType {
    std::string name, code;
    std::vector<SmallType> smallTypes;
};
struct Enterprise {
    int id = 0;
    std::string name;
    std::vector<std::string> editions;
    bool HasEdition(const std::string& edition) const;
};

class Catalogue {
public:
    // Reads enterprises.tsv, types.tsv and components.tsv from dataFolder
    // (with trailing backslash) and the MD5 and size of every named file.
    bool Load(const std::string& dataFolder, std::string& error);

    const std::vector<Enterprise>& Enterprises() const { return m_enterprises; }
    const std::vector<Component>& Components() const { return m_components; }
    // Big types of one enterprise in one edition, in file order.
    const std::vector<BigType>& TypesOf(const std::string& edition, int enterpriseId) const;
    const Enterprise* FindEnterprise(int id) const;

private:
    bool LoadEnterprises(const std::string& path, std::string& error);
    bool LoadTypes(const std::string& path, std::string& error);
    bool LoadComponents(const std::string& folder, std::string& error);

    std::vector<Enterprise> m_enterprises;
    std::map<std::pair<std::string, int>, std::vector<BigType>> m_types;
    std::vector<Component> m_components;
};

// MD5 of a byte string as lower-case hex (Windows CryptoAPI).
std::string Md5Hex(const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);

}
