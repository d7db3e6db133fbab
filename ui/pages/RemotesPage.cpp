// The Remotes page of the settings tab: the key-capture buttons of the chosen remote, laid out
// inside the outline of the keyboard-jog section. Placeholder: the section shows the remote type
// and the learned remote; the buttons come with the remotes page.
#include "job/MyFrame.h"

void MyFrame::BuildRemotesPage() {}
