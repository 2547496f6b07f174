/*
 * Loads tab-separated tables into memory, cross-checks them and answers lookups on the result.
 * Load fills the enterprises first, then the types, then the components, because each stage
 * validates its rows against what the earlier ones stored. Every stage goes through ReadTable,
 * which gives rows of equal width and the source line numbers used in error texts. Files named by
 * components are read in full while loading, so a missing one fails the load and not a later
 * request.
 */
#include "catalogue.h"
#include <windows.h>
#include <wincrypt.h>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace sample {

const char kEditionRebar[] = "rbr";
const char kEditionInstallation[] = "mep";

namespace {

// "~" marks an absent value in the data files; an empty cell is an empty text.
const char kAbsent[] = "~";
// A summary cell of "=" means the summary file is the component file itself.
const char kSameAsFile[] = "=";

// Always returns at least one cell and keeps empty ones, so "a\t\tb" gives "a", "" and "b".
// ReadTable relies on this when it compares cell counts.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t at = line.find('\t', start);
        cells.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return cells;
        start = at + 1;
    }
}

// A TSV file: '#' lines are comments, the first other line names the columns.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // Runs parallel to rows: lineNumbers[i] is the place of rows[i] in the file, with comments and
    // blank lines counted.
    std::vector<int> lineNumbers;

    // Returns -1 for an unknown name. Callers index rows with the result unchecked, so each name
    // they use must be in the required list given to ReadTable.
    int Column(const std::string& name) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return (int)i;
        return -1;
    }
};

// The table must come in empty, since an empty column list is what marks the next line as the
// header. On failure the error names the file, and the line where there is one.
bool ReadTable(const std::string& path, const std::vector<std::string>& required, Table& table,
               std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    // A UTF-8 byte order mark would otherwise become part of the first column's name, and the
    // lookup of that column would fail.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    size_t start = 0;
    int lineNumber = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? bytes.size() : end + 1;
        ++lineNumber;
        // The file is read in binary mode, so CRLF endings leave a '\r' that would stick to the
        // last cell.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells = SplitTabs(line);
        if (table.columns.empty()) {
            table.columns = cells;
            continue;
        }
        // Rows must match the header's width exactly, which lets the loaders index any known
        // column without a bounds check.
        if (cells.size() != table.columns.size()) {
            error = path + ":" + std::to_string(lineNumber) + ": expected " +
                    std::to_string(table.columns.size()) + " cells, found " + std::to_string(cells.size());
            return false;
        }
        table.rows.push_back(cells);
        table.lineNumbers.push_back(lineNumber);
    }
    // Extra columns are allowed and the order is free. A file without a header line fails here on
    // the first required name.
    for (const std::string& name : required) {
        if (table.Column(name) < 0) {
            error = path + ": no column " + name;
            return false;
        }
    }
    return true;
}

// The whole text must be consumed: "12" gives 12, while "12x" stops at the 'x' and fails. On
// failure value is left as it was.
bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end) return false;
    value = (int)v;
    return true;
}

// Cuts at the last dot only, so "a.b.jpg" becomes "a.b"; a name without a dot comes back whole.
std::string Stem(const std::string& fileName) {
    size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}

bool Enterprise::HasEdition(const std::string& edition) const {
    for (const std::string& e : editions)
        if (e == edition) return true;
    return false;
}

// Binary mode keeps the bytes as they are on disk, which the MD5 and size in a FileRecord depend
// on. After a read error bytes may hold the part read so far, so it counts only when the result is
// true.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Returns an empty string when the provider or a hash call fails. The provider is acquired once,
// on first use, and a failure then is kept for the life of the process.
std::string Md5Hex(const std::string& bytes) {
    // One provider for the process: acquiring it is slow under Wine.
    static HCRYPTPROV prov = [] {
        HCRYPTPROV p = 0;
        return CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ? p : 0;
    }();
    std::string hex;
    HCRYPTHASH hash = 0;
    if (!prov || !CryptCreateHash(prov, CALG_MD5, 0, 0, &hash)) return hex;
    BYTE digest[16];
    DWORD len = sizeof(digest);
    if (CryptHashData(hash, (const BYTE*)bytes.data(), (DWORD)bytes.size(), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, digest, &len, 0)) {
        static const char digits[] = "0123456789abcdef";
        for (DWORD i = 0; i < len; ++i) {
            // High half first: the byte 0xAF becomes "af".
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 15];
        }
    }
    CryptDestroyHash(hash);
    return hex;
}

// The shared empty list lets an unknown pair return a valid reference. Using find rather than
// operator[] avoids adding an entry, which keeps this a pure read for concurrent callers.
const std::vector<BigType>& Catalogue::TypesOf(const std::string& edition, int enterpriseId) const {
    static const std::vector<BigType> none;
    auto it = m_types.find({edition, enterpriseId});
    return it == m_types.end() ? none : it->second;
}

// The pointer leads into m_enterprises, so adding an enterprise or loading again invalidates it.
// It returns null for an unknown id.
const Enterprise* Catalogue::FindEnterprise(int id) const {
    for (const Enterprise& e : m_enterprises)
        if (e.id == id) return &e;
    return nullptr;
}

bool Catalogue::Load(const std::string& dataFolder, std::string& error) {
    m_enterprises.clear();
    m_types.clear();
    m_components.clear();
    // The && chain stops at the first failing stage, so error describes that one. The stages
    // before it stay filled, so the catalogue is usable only after true.
    return LoadEnterprises(dataFolder + "enterprises.tsv", error) &&
           LoadTypes(dataFolder + "types.tsv", error) && LoadComponents(dataFolder, error);
}

bool Catalogue::LoadEnterprises(const std::string& path, std::string& error) {
    Table t;
    if (!ReadTable(path, {"id", "name", "editions"}, t, error)) return false;
    int cId = t.Column("id"), cName = t.Column("name"), cEd = t.Column("editions");
    for (size_t i = 0; i < t.rows.size(); ++i) {
        Enterprise e;
        // Each enterprise is stored at the end of its own pass, so FindEnterprise sees just the
        // earlier rows and finds a repeated id.
        if (!ParseInt(t.rows[i][cId], e.id) || FindEnterprise(e.id)) {
            error = path + ":" + std::to_string(t.lineNumbers[i]) + ": bad or repeated id";
            return false;
        }
        e.name = t.rows[i][cName];
        std::string eds = t.rows[i][cEd];
        size_t start = 0;
        // Splits at commas and drops empty parts: "rbr,,mep" gives two editions. The <= lets a
        // trailing comma end cleanly, with one last empty part at start == size.
        while (start <= eds.size()) {
            size_t comma = eds.find(',', start);
            std::string one = eds.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!one.empty()) e.editions.push_back(one);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        m_enterprises.push_back(e);
    }
    return true;
}

bool Catalogue::LoadTypes(const std::string& path, std::string& error) {
    Table t;
    if (!ReadTable(path, {"edition", "enterpriseId", "bigType", "bigCode", "smallType", "smallCode"}, t, error))
        return false;
    int cEd = t.Column("edition"), cEnt = t.Column("enterpriseId"), cBig = t.Column("bigType"),
        cBigCode = t.Column("bigCode"), cSmall = t.Column("smallType"), cSmallCode = t.Column("smallCode");
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const std::vector<std::string>& r = t.rows[i];
        int ent = 0;
        if (!ParseInt(r[cEnt], ent) || !FindEnterprise(ent)) {
            error = path + ":" + std::to_string(t.lineNumbers[i]) + ": unknown enterprise";
            return false;
        }
        // Creates the list for this edition and enterprise on first use.
        std::vector<BigType>& bigs = m_types[{r[cEd], ent}];
        BigType* big = nullptr;
        for (BigType& b : bigs)
            if (b.name == r[cBig]) big = &b;
        // Rows with the same big type share one entry, so they need not be adjacent, and the code
        // from the first such row is the one kept. The pointer is found anew for each row because
        // push_back may move the entries.
        if (!big) {
            bigs.push_back(BigType{r[cBig], r[cBigCode], {}});
            big = &bigs.back();
        }
        // A "~" small type declares a big type with no small types under it.
        if (r[cSmall] != kAbsent) big->smallTypes.push_back(SmallType{r[cSmall], r[cSmallCode]});
    }
    return true;
}

bool Catalogue::LoadComponents(const std::string& folder, std::string& error) {
    const std::string path = folder + "components.tsv";
    Table t;
    if (!ReadTable(path, {"id", "edition", "enterpriseId", "bigType", "smallType", "title", "coding", "author",
                          "version", "company", "productModel", "major", "file", "summary", "picture"},
                   t, error))
        return false;
    std::map<std::string, FileRecord> known;  // folder/name -> record, each file hashed once
    auto fileRecord = [&](const std::string& sub, const std::string& name, const char* description,
                          std::optional<FileRecord>& out) -> bool {
        // An absent name is a success that leaves out unset; false is kept for a file that can't
        // be read.
        if (name == kAbsent) return true;
        std::string key = sub + "/" + name;
        auto it = known.find(key);
        if (it == known.end()) {
            std::string bytes;
            if (!ReadWholeFile(folder + sub + "\\" + name, bytes)) {
                error = "cannot read " + folder + sub + "\\" + name;
                return false;
            }
            FileRecord rec;
            rec.alias = Stem(name);
            rec.fileName = name;
            rec.folder = sub;
            rec.md5 = Md5Hex(bytes);
            rec.size = (int)bytes.size();
            it = known.emplace(key, rec).first;
        }
        // Copies the cached record before setting the description, so one file can serve as a
        // component file and as a summary under different descriptions.
        out = it->second;
        out->description = description;
        return true;
    };
    std::set<int> ids;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const std::vector<std::string>& r = t.rows[i];
        // Looks the column up by name, so any name used below must also be in the required list
        // above.
        auto cell = [&](const char* name) -> const std::string& { return r[t.Column(name)]; };
        auto optional = [&](const char* name) -> std::string {
            return cell(name) == kAbsent ? std::string() : cell(name);
        };
        std::string where = path + ":" + std::to_string(t.lineNumbers[i]) + ": ";
        Component c;
        if (!ParseInt(cell("id"), c.fileId) || !ids.insert(c.fileId).second) {
            error = where + "bad or repeated id";
            return false;
        }
        c.edition = cell("edition");
        const Enterprise* ent = nullptr;
        // The order matters: ent is assigned before HasEdition is called through it.
        if (!ParseInt(cell("enterpriseId"), c.enterpriseId) || !(ent = FindEnterprise(c.enterpriseId)) ||
            !ent->HasEdition(c.edition)) {
            error = where + "unknown enterprise for this edition";
            return false;
        }
        c.enterpriseName = ent->name;
        c.bigTypeName = cell("bigType");
        c.smallTypeName = cell("smallType");
        bool typed = false;
        // Both names must match within the same big type, so a big type without small types can
        // hold no component.
        for (const BigType& b : TypesOf(c.edition, c.enterpriseId))
            for (const SmallType& s : b.smallTypes)
                if (b.name == c.bigTypeName && s.name == c.smallTypeName) typed = true;
        if (!typed) {
            error = where + "type not listed in types.tsv";
            return false;
        }
        c.title = cell("title");
        c.version = cell("version");
        c.coding = optional("coding");
        c.company = optional("company");
        c.productModel = optional("productModel");
        c.major = optional("major");
        // Unlike the optional() cells, author keeps the difference between "~", which leaves it
        // unset, and an empty cell, which sets it to an empty text.
        if (cell("author") != kAbsent) c.author = cell("author");
        // The summary file is described in Chinese in answers; u8 keeps it UTF-8.
        if (!fileRecord("files", cell("file"), u8"构件文件", c.file) ||
            !fileRecord("pictures", cell("picture"), u8"构件图片", c.picture))
            return false;
        // Needs c.file to be resolved already. If the component has no file, "=" leaves the
        // summary absent too.
        if (cell("summary") == kSameAsFile) {
            c.summary = c.file;
            if (c.summary) c.summary->description = u8"构件说明";
        } else if (!fileRecord("files", cell("summary"), u8"构件说明", c.summary)) {
            return false;
        }
        m_components.push_back(c);
    }
    return true;
}

}
