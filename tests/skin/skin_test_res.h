/*
 * Resource numbers for the skin tests' dialog and its three title bar pictures.
 */
#pragma once
#define IDD_SKIN_TEST 100
#define IDB_TEST_LEFT 200
#define IDB_TEST_MIDDLE 201
#define IDB_TEST_RIGHT 202
