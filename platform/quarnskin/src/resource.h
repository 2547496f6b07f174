// Resources of QuarnSkin.dll.
#pragma once
#define IDB_SKIN_SYSBTN_CLOSE 3101
#define IDB_SKIN_SYSBTN_MAX 3102
#define IDB_SKIN_SYSBTN_MIN 3103
#define IDB_SKIN_SYSBTN_RESTORE 3104

// The skin's own animations (type QNSKIN_GIF), index 0 first.
#define IDG_SKIN_ANIMATION_BASE 3200
#define IDG_SKIN_BUSY 3200
