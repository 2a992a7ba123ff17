// Names as the reports show them: control characters and bytes that are not
// UTF-8 escaped (a name never reaches a terminal raw), and widths counted in
// the columns of a fixed-pitch Japanese font, where a full-width character
// takes two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace unlha {

// C0 controls, DEL and C1 controls as "\xHH" (of the code point, for C1 the
// UTF-8 bytes), format characters (bidirectional controls such as U+202E,
// zero-width characters) as "\xHH" of each UTF-8 byte, bytes that are not
// UTF-8 as "\xHH". Everything else as it is.
std::string escapeControls(std::string_view text);

// Appends "\xHH", HH the byte in upper-case hexadecimal.
void appendHex(std::string& out, unsigned char byte);

// Display columns of one character: 2 for East Asian wide and full-width
// characters, 0 for combining marks, 1 otherwise.
int characterWidth(char32_t code);

// Display columns of a text (valid UTF-8; invalid bytes count one each).
int displayWidth(std::string_view text);

// The text cut into pieces of at most `columns` display columns each, never
// inside a character or an escape sequence. An empty text gives one empty
// piece.
std::vector<std::string> splitToColumns(std::string_view text, int columns);

// The text followed by blanks up to `columns` (left-aligned), or blanks and
// then the text (right-aligned). A text already as wide is returned as it is.
std::string padRight(std::string_view text, int columns);
std::string padLeft(std::string_view text, int columns);

}  // namespace unlha
