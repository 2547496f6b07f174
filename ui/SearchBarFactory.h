// Builds the edition's search bar as a child of the library window.
#pragma once
#include "NimbrelSearchUI.h"

// Null for a product id without a bar.
INimbrelSearchUI* CreateEditionSearchBar(int productId, INimbrelSearchNotify* notify, CWnd* parent);
