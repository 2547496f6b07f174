// Resources of QuarnSkin.dll.
#pragma once
#define IDB_SKIN_SYSBTN_CLOSE 3101
#define IDB_SKIN_SYSBTN_MAX 3102
#define IDB_SKIN_SYSBTN_MIN 3103
#define IDB_SKIN_SYSBTN_RESTORE 3104
