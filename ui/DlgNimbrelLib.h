// The component library's main window: a modal skinned dialog with the
// edition's search bar band, the category tree, the paged component list
// and a bottom band with the hint line and the pager. The object is made
// once per opening by the service and may run modally more than once (a
// parked window is run again). Everything here runs on the host's
// user-interface thread; the only other thread is the short one that
// cancels and deletes a picture downloader handed to it.
#pragma once
#include <afxwin.h>
#include <atlimage.h>
#include <list>
#include <map>
#include <vector>
#include "CompRecords.h"
#include "NimbrelBean.h"
#include "NimbrelConfig.h"
#include "NimbrelLibRules.h"
#include "QuarnNet.h"
#include "NimbrelSearchUI.h"
#include "NimbrelLibSkin.h"

class CQnCompTree;
class CQnComponentList;
class CDlgBigPic;
class NimbrelConfigManager;
class INimbrelConfig;
class CCloudPicMng;
struct PIC_HOVER_INFO;

// Messages of the library window.
#ifndef WM_COMP_PIC_READY
#define WM_COMP_PIC_READY (WM_USER + 2001)  // lParam: CString* of the arrived file
#endif
#ifndef WM_LOCATE_COMP
#define WM_LOCATE_COMP (WM_USER + 3002)
#endif
#ifndef WM_COMP_PIC_HOVER
#define WM_COMP_PIC_HOVER (WM_USER + 1000)  // wParam: PIC_HOVER_INFO*, sent
#endif
#ifndef WM_PAGE_CHANGE
#define WM_PAGE_CHANGE (WM_USER + 502)      // lParam: the page chosen in the pager
#endif

// The two editions of the host (CNetBase::GetProductId).
#ifndef PRODUCT_ID_RBR
#define PRODUCT_ID_RBR 2
#endif
#ifndef PRODUCT_ID_MEP
#define PRODUCT_ID_MEP 5
#endif

enum {
    IDD_COMP_LIBRARY = 4034,
    IDC_STATIC_HINT = 23000,
    IDC_TREE_CATEGORY = 6845,
    IDC_LIST_COMPONENT = 1560,
    IDB_TITLE_LEFT = 23000,
    IDB_TITLE_MIDDLE = 23001,
    IDB_TITLE_RIGHT = 23002,
    IDB_PREVIEW_BTN = 23006,
    TIMER_PIC_PREVIEW = 12000,
};

class CDlgNimbrelLib : public CSkinDlgBase,
                       public INimbrelSearchNotify,
                       public IQnTreeCtrlNotify,
                       public IQnListCtrlNotify {
    DECLARE_DYNAMIC(CDlgNimbrelLib)

public:
    CDlgNimbrelLib(CNimbrelBean* bean, CWnd* parent);
    ~CDlgNimbrelLib() override;

    // Run modes.
    bool RunModal();
    bool RunLocate(const LOCATE_COMP_ARG* criteria);
    void ParkWindow();
    void CloseLibrary();

    // INimbrelSearchNotify.
    void OnSearch(const CString& keyword) override;
    void OnRefresh() override;
    void GetMepCorpTree(std::vector<CorpInfo>& corps) override;
    void OnMepAdvSearch(int enterpriseId, CString bigTypeName, const CString& smallTypeName,
                        const CString& title, const CString& company,
                        const CString& productModel) override;
    void GetRbrCorpTree(std::vector<CorpInfo>& corps) override;
    void OnRbrAdvSearch(int enterpriseId, CString bigTypeName, const CString& smallTypeName,
                        const CString& componentCoding) override;

    // IQnTreeCtrlNotify: a selection the user made queries its category.
    void OnTreeSelChanged(HTREEITEM newItem, HTREEITEM oldItem, CQnTreeCtrl* tree) override;
    BOOL AllowTreeAction(int action, HTREEITEM item, CQnTreeCtrl* tree) override;
    void OnTreeSelChanged();

    // IQnListCtrlNotify.
    void OnClickSortColumn(int column, const CString& sortKey, bool ascending, CQnListCtrl* list) override;
    int OnDbClickDivider(int column, CQnListCtrl* list) override;
    void OnClickSubItem(int row, int column, CQnListCtrl* list) override;
    void OnClickItem(int row, CQnListCtrl* list) override;

    // Category tree.
    void FillCategoryTree(const std::vector<CorpInfo>& corps);
    int CountCorpComponents(const CorpInfo& corp);
    void GetSelectedNodeCond(SEARCH_COND& out);
    void CorrectNodeCount(int total);
    BOOL CorrectCategoryAmount(int enterpriseId, const CString& bigTypeName,
                               const CString& smallTypeName, int delta);
    void SelectTreePath(int enterpriseId, const CString& bigTypeName, const CString& smallTypeName);
    void CollapseAllNodes();

    // Component list page and pictures.
    void FillComponentPage(const SEARCH_COMP_RES& page);
    void RebuildColumns();
    void FitColumnWidths(BOOL redraw);
    LIST_COLUMN_WIDTHS ListColumnWidths(int n);
    CString GetApplyCellText(const std::string& compKey);
    CString GetPicFolder();
    HBITMAP LoadComponentPicture(const CompFileInfo& picture);
    void ClearPictureCache();
    static DWORD WINAPI DeletePicMngProc(LPVOID downloader);

    // Shared steps of the queries.
    void ShowQueryResult(const SEARCH_RESULT& result);
    // An answer with no fault, no text and no records: nothing to show.
    static bool IsEmptyAnswer(const SEARCH_RESULT& result);
    void ShowMessageRow(const CString& text);
    void SortPageByApplied(SEARCH_COMP_RES& page, bool ascending);
    CompInfo GetPageRecord(int row);
    int FindPictureRow(const CString& path);
    void ShowCompSummary(int row, const CompInfo& record);

    void LoadLocateResult();

    // Read by the service and by tests.
    bool IsLocateMode() const { return locateMode; }
    bool IsParked() const { return parked; }
    // A window exists, or a run is loading its start data (a nested loop
    // runs then): in both cases the object must not be replaced.
    bool IsBusy() const { return loading || ::IsWindow(GetSafeHwnd()); }
    const SEARCH_COMP_RES& GetPage() const { return page; }
    CQnComponentList* GetList() const { return list; }
    CQnCompTree* GetTree() const { return tree; }
    int GetRowHeight() const { return rowHeight; }
    int IsCompact() const { return compact; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgndImpl(CDC* pDC, CRect rect) override;

    void OnSize(UINT type, int cx, int cy);
    LRESULT OnPageChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicReady(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicHover(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnNcDestroy();
    LRESULT OnLocateComp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SaveTreeState();
    void RestoreParkedState();
    void RestoreTreeState(const std::vector<CorpInfo>& corps);
    bool RunDialog();
    void EndRun();
    void SetHintText(const CString& text);
    CString GetHintText();
    void SetApplyCell(int row, bool applied);
    void HandOverPicMng();
    void StopPreview();
    COLUMN_CONFIG_KIND ChooseConfigKind();
    void QueryNewCondition(const SEARCH_COND& cond, int advancedMode, SEARCH_RESULT& result);
    void RunAdvSearch(const SEARCH_COND& cond);
    void ClearTreeSelection();
    HTREEITEM InsertCategoryNodes(const CorpInfo& corp, bool restore);
    CString NodeKeyOf(HTREEITEM item);

public:
    INimbrelSearchUI* searchBar = nullptr;
    CQnCompTree* tree = nullptr;
    CSkinScrollWnd treeScroll;
    CQnComponentList* list = nullptr;
    CSkinScrollWnd listScroll;
    CDlgBigPic* bigPic = nullptr;
    CQnPageOptionDlg* pager = nullptr;
    CRichStatic hint;
    CNimbrelBean* bean;
    std::vector<CorpInfo> corps;
    SEARCH_COMP_RES page;
    LINK_TEXTS links;
    CCloudPicMng* picMng = nullptr;
    std::list<CImage*> picCache;
    NimbrelConfigManager* configMgr = nullptr;
    INimbrelConfig* curConfig = nullptr;
    int columnCount = 0;
    int messageRow = 0;
    RECT workArea;
    int compact = 0;
    int rowHeight = 90;
    LOCATE_COMP_ARG* locateArg = nullptr;
    bool locateMode = false;
    bool locatePending = false;
    bool parked = false;
    SEARCH_BAR_STATE savedBarState;
    CString savedHint;
    CString savedTreeSelKey;
    std::map<std::string, int> treeExpandState;  // node key -> TVIS_EXPANDED or 0
    int savedTreeScroll = 0;
    int savedListSel = -1;
    int savedZoomed = 0;

private:
    HWND parentHwnd = nullptr;  // a handle: a temporary CWnd may be gone by the run
    bool loading = false;       // the start data are being loaded
    bool ending = false;        // the run was ended; the window goes when its loop unwinds
    bool closedWhileLoading = false;  // closed before the window existed: it is not shown
};
