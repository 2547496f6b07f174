/*
 * Works out sizes, positions, file names and tree keys for the library window from the values
 * passed in, keeping no state. PictureFileName rests on the alias check above it.
 * CentreOnOwnerWindow is the one that touches a real window: it measures it, leaves the arithmetic
 * to PlaceCentred and moves it.
 */
#include "NimbrelLibRules.h"
#include <cctype>
#include <cstdio>

bool IsCompactWorkArea(const RECT& workArea)
{
    // Multiplying before dividing sets the exact limit: a width of 1172 gives 781 and is compact,
    // 1173 gives 782 and is not.
    return (2 * (workArea.right - workArea.left)) / 3 < 782;
}

// Picks the height that leaves the smallest remainder other than 0; on a tie the smaller height
// stays. With 595 left after the fixed part and compact false, 85 divides evenly and is passed
// over, and 99 wins with a remainder of 1.
int FitRowHeight(int workAreaHeight, bool compact)
{
    const int low = compact ? 40 : 85;
    const int high = compact ? 54 : 99;
    int best = low;
    int bestRest = compact ? 55 : 100;
    for (int h = low; h <= high; ++h) {
        int r = (workAreaHeight - LIB_FIXED_HEIGHT) % h;
        if (r != 0 && r < bestRest) {
            best = h;
            bestRest = r;
        }
    }
    return best;
}

int FitWindowHeight(const RECT& workArea, int rowHeight)
{
    int h = (3 * (workArea.bottom - workArea.top)) / 4;
    if (h <= 650)
        h = 650;
    if (rowHeight <= 0)
        return h;
    // Cuts the list space to whole rows plus 1: 605 with rows of 85 becomes 596. The result can
    // therefore fall below 650.
    return h - ((h - LIB_FIXED_HEIGHT) % rowHeight) + 1;
}

LIST_COLUMN_WIDTHS ComputeColumnWidths(int listWidth, int listHeight, int rowHeight,
                                       int rowCount, int n, bool messageRow)
{
    LIST_COLUMN_WIDTHS w;
    w.first = messageRow ? 260 : 40;
    bool overflow = listHeight < rowHeight * rowCount;
    int available = listWidth - (overflow ? 20 : 1) - w.first;
    if (n <= 0) {
        w.share = 0;
        w.last = 0;
        return w;
    }
    w.share = available / n;
    // The last column takes the rounding rest: a list 1000 wide, without overflow or message row,
    // leaves 959, and n = 8 gives seven shares of 119 and a last of 126.
    w.last = available - (n - 1) * w.share;
    return w;
}

namespace {

bool IsDeviceName(const std::string& name)
{
    // Windows treats these as devices whatever extension follows them.
    std::string stem = name.substr(0, name.find('.'));
    // Spaces before the dot do not hide a device name, so "nul .jpg" is caught too.
    while (!stem.empty() && (stem.back() == ' '))
        stem.pop_back();
    std::string up;
    for (char c : stem)
        up += (char)toupper((unsigned char)c);
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* f : fixed)
        if (up == f)
            return true;
    if (up.size() == 4 && (up.compare(0, 3, "COM") == 0 || up.compare(0, 3, "LPT") == 0) &&
        up[3] >= '0' && up[3] <= '9')
        return true;
    return false;
}

} // namespace

bool IsPlainPictureAlias(const std::string& alias)
{
    // Room for ".jpg" and the folder within MAX_PATH.
    const size_t kMaxAlias = 120;
    if (alias.empty() || alias.size() > kMaxAlias)
        return false;
    if (alias.find("..") != std::string::npos)
        return false;
    if (alias.front() == ' ' || alias.front() == '.')
        return false;
    for (size_t i = 0; i < alias.size(); ++i) {
        unsigned char c = (unsigned char)alias[i];
        if (IsDBCSLeadByteEx(CP_ACP, c)) {
            // A double-byte character; its trail byte may look like '\'.
            if (i + 1 >= alias.size())
                return false;
            // Skips the trail byte: on code page 936 the pair 0x81 0x5C is one character and
            // passes, while a single 0x5C is refused.
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    if (IsDeviceName(alias))
        return false;
    return true;
}

std::string PictureFileName(const std::string& alias)
{
    // An empty result means the alias was refused, so callers must test for it.
    if (!IsPlainPictureAlias(alias))
        return std::string();
    return alias + ".jpg";
}

std::string MakeTreeNodeKey(int enterpriseId, const std::string& parentName, const std::string& name)
{
    char id[16];
    snprintf(id, sizeof(id), "%d", enterpriseId);
    // Enterprise 7, parent "A" and name "B" give "7-A-B", so the same name under parent "C" has
    // another key.
    return std::string(id) + "-" + parentName + "-" + name;
}

RECT PlacePreview(const RECT& picRect, const RECT& workArea, int size)
{
    RECT r;
    r.left = picRect.right + 2;
    r.right = r.left + size;
    // For a picture from 900 to 950 and size 300 the preview would span 952 to 1252; if the work
    // area ends at 1200 it flips to 598 to 898.
    if (r.right > workArea.right) {
        r.right = picRect.left - 2;
        r.left = r.right - size;
    }
    r.top = picRect.top;
    r.bottom = r.top + size;
    if (r.bottom > workArea.bottom) {
        r.bottom = workArea.bottom;
        r.top = r.bottom - size;
    }
    return r;
}

RECT PlaceCentred(SIZE size, const RECT& on, const RECT& workArea)
{
    RECT r;
    r.left = (on.left + on.right - size.cx) / 2;
    r.top = (on.top + on.bottom - size.cy) / 2;
    // Right and bottom are corrected before left and top, so a dialog larger than the work area
    // keeps its top left corner inside.
    if (r.left + size.cx > workArea.right)
        r.left = workArea.right - size.cx;
    if (r.top + size.cy > workArea.bottom)
        r.top = workArea.bottom - size.cy;
    if (r.left < workArea.left)
        r.left = workArea.left;
    if (r.top < workArea.top)
        r.top = workArea.top;
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
    return r;
}

void CentreOnOwnerWindow(HWND dlg)
{
    if (!::IsWindow(dlg))
        return;
    HWND owner = ::GetWindow(dlg, GW_OWNER);
    if (owner)
        owner = ::GetAncestor(owner, GA_ROOT);
    RECT me, on, area;
    ::GetWindowRect(dlg, &me);
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // The order matters: on is filled by the last test, reached just for a visible owner that is
    // not minimised. Otherwise the work area stands in.
    if (!owner || !::IsWindowVisible(owner) || ::IsIconic(owner) || !::GetWindowRect(owner, &on))
        on = area;
    SIZE size = {me.right - me.left, me.bottom - me.top};
    RECT r = PlaceCentred(size, on, area);
    ::SetWindowPos(dlg, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
