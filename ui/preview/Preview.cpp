// The toolpath preview of the main tab.
#include "job/MyFrame.h"

void MyFrame::ClearPreviewCache() {}

void MyFrame::CenterPreviewOnTool() {}
