// Column configurations of the component list: one stateless object per
// edition and view, owned by NimbrelConfigManager. UI thread only.
#pragma once
#include <afxstr.h>
#include <vector>
#include "CompRecords.h"

// One list column; columnId counts from 1 (the window's own "序号" column 0
// belongs to no configuration).
struct COLUMN_DEF {
    int columnId = 0;
    CString headerText;
    CString sortKey;  // empty: the column cannot be sorted
};

// How far the current search narrows the library.
enum COLUMN_CONFIG_KIND {
    CONFIG_KIND_UNSPEC_CORP = 0,
    CONFIG_KIND_CORP = 1,
    CONFIG_KIND_BIG_TYPE = 2,
    CONFIG_KIND_SMALL_TYPE = 3,
};

class INimbrelConfig {
public:
    virtual ~INimbrelConfig() {}
    virtual CString GetColumnText(const CompInfo& comp, int columnId) = 0;
    virtual int GetPictureColumn() = 0;
    virtual int GetApplyColumn() = 0;
    virtual int GetDetailColumn() = 0;
    virtual int GetCodeColumn() { return -1; }
    virtual void GetColumns(std::vector<COLUMN_DEF>& columns) = 0;
};

class CRbrNimbrelConfigUnSpecCorp : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 5; }
    int GetApplyColumn() override { return 7; }
    int GetDetailColumn() override { return 6; }
    int GetCodeColumn() override { return 4; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

class CRbrNimbrelConfigCorp : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 5; }
    int GetApplyColumn() override { return 7; }
    int GetDetailColumn() override { return 6; }
    int GetCodeColumn() override { return 4; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

class CRbrNimbrelConfigBigType : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 4; }
    int GetApplyColumn() override { return 6; }
    int GetDetailColumn() override { return 5; }
    int GetCodeColumn() override { return 3; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

class CRbrNimbrelConfigSmallType : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 3; }
    int GetApplyColumn() override { return 5; }
    int GetDetailColumn() override { return 4; }
    int GetCodeColumn() override { return 2; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

class CMepNimbrelConfigUnSpecCorp : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 6; }
    int GetApplyColumn() override { return 8; }
    int GetDetailColumn() override { return 7; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

// "Crop" is the class's established name.
class CMepNimbrelConfigCrop : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 6; }
    int GetApplyColumn() override { return 8; }
    int GetDetailColumn() override { return 7; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

class CMepNimbrelConfigBigType : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 5; }
    int GetApplyColumn() override { return 7; }
    int GetDetailColumn() override { return 6; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

class CMepNimbrelConfigSmallType : public INimbrelConfig {
public:
    CString GetColumnText(const CompInfo& comp, int columnId) override;
    int GetPictureColumn() override { return 4; }
    int GetApplyColumn() override { return 6; }
    int GetDetailColumn() override { return 5; }
    void GetColumns(std::vector<COLUMN_DEF>& columns) override;
};

// Owns the running edition's four configurations (none for an unknown
// product). It owns raw pointers, so it is never copied.
class NimbrelConfigManager {
public:
    NimbrelConfigManager();
    virtual ~NimbrelConfigManager();
    NimbrelConfigManager(const NimbrelConfigManager&) = delete;
    NimbrelConfigManager& operator=(const NimbrelConfigManager&) = delete;

    // Null for a kind outside 0..3 or when no configuration was made; the
    // pointer stays owned by the manager.
    INimbrelConfig* GetConfig(COLUMN_CONFIG_KIND kind) const;

private:
    INimbrelConfig* configs[4];
};
