// Window-free rules of the library window: sizes, column widths, picture
// file names, tree node keys and the preview placement. Kept apart from the
// window so that they can be checked without one.
#pragma once
#include <windows.h>
#include <string>

// Fixed bands of the library window, in pixels.
enum {
    LIB_WND_WIDTH = 1000,
    LIB_TITLE_HEIGHT = 80,
    LIB_SEARCH_BAR_HEIGHT = 60,
    LIB_LIST_HEADER_HEIGHT = 34,
    LIB_BOTTOM_BAND_HEIGHT = 45,
    LIB_TREE_WIDTH = 220,
    // Everything above and below the list rows.
    LIB_FIXED_HEIGHT = LIB_TITLE_HEIGHT + LIB_SEARCH_BAR_HEIGHT + LIB_LIST_HEADER_HEIGHT + LIB_BOTTOM_BAND_HEIGHT,
    LIB_PAGE_SIZE = 20,
};

// Small screens: (2 x work-area width) / 3 below 782.
bool IsCompactWorkArea(const RECT& workArea);

// The row height whose remainder over the list band is smallest and not
// zero; candidates 85..99, or 40..54 when compact.
int FitRowHeight(int workAreaHeight, bool compact);

// Window height for a work area: three quarters of it (at least 650),
// cut down so that the list band holds whole rows.
int FitWindowHeight(const RECT& workArea, int rowHeight);

// Column widths of the list: column 0, the share of each configured column
// and the last column's width (which takes the rounding rest).
struct LIST_COLUMN_WIDTHS {
    int first;
    int share;
    int last;
};
// listHeight is the list window's height, header included; n the number
// of configured columns.
LIST_COLUMN_WIDTHS ComputeColumnWidths(int listWidth, int listHeight, int rowHeight,
                                       int rowCount, int n, bool messageRow);

// A picture's file name as the server names it (its alias) may only be a
// plain name inside the picture folder: no separators, no "..", no colon,
// no device name, nothing over-long, no control or wildcard characters.
bool IsPlainPictureAlias(const std::string& alias);
// alias + ".jpg", or empty when the alias is refused.
std::string PictureFileName(const std::string& alias);

// "%d-%s-%s" of a tree node's enterprise id, parent name and name.
std::string MakeTreeNodeKey(int enterpriseId, const std::string& parentName, const std::string& name);

// Where the hover preview goes beside a picture (screen coordinates): to
// its right, or to its left when it would pass the work area's right
// edge; raised to end at the work area's bottom when it would pass it.
RECT PlacePreview(const RECT& picRect, const RECT& workArea, int size);

// A dialog of size `size` centred on `on`, moved inside the work area when
// that would pass one of its edges (the top-left corner wins when the
// dialog is larger than the area).
RECT PlaceCentred(SIZE size, const RECT& on, const RECT& workArea);

// Centres a popup dialog on the top-level window that owns it (the library
// window for every dialog opened from it), kept inside the work area.
void CentreOnOwnerWindow(HWND dlg);
