// The wxWidgets headers the windows and dialogs share.
#pragma once
#pragma GCC system_header

#include <wx/dataview.h>
#include <wx/wx.h>
