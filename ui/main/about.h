#pragma once

#include <QString>

namespace quorvel::ui {

/// The web page of the About message and of the globe button.
inline constexpr const char* kWebAddress = "https://quorvel.example.org";
inline constexpr const char* kAuthorCredit = "Quorvel was written by the Quorvel authors.";

/// The credit line, a line break, "For more information visit " and the web address.
QString AboutText();

/// Shows AboutText in a box without an icon, centred on the screen.
void ShowAbout();

/// Hands the web address to the desktop; false when no program could be started for it.
bool OpenWebPage();

}  // namespace quorvel::ui
