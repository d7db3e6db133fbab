// The UI language of this run: 0 English, 1 Spanish, 2 French. Set at start-up from
// "settings.ini"; a language chosen later takes effect at the next start.
#pragma once

extern int UiLanguage;

// "/General/Language" of "settings.ini" in the working folder: "es" 1, "fr" 2, anything else
// (or no file) 0. Creates nothing.
int ReadLanguageSetting();
