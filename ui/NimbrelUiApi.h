// Classes the module exports with their members (built into Nimbrel.dll).
#pragma once
#ifndef NIMBREL_UI_API
#ifdef NIMBREL_UI_EXPORTS
#define NIMBREL_UI_API __declspec(dllexport)
#else
#define NIMBREL_UI_API __declspec(dllimport)
#endif
#endif
