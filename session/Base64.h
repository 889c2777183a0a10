#pragma once
// Base64 (the standard alphabet, "=" padding, no line breaks) for the ECG strips of analysis windows, and the
// temporary files through which texts of a session reach readers that parse files.

#include <cstddef>
#include <string>

namespace Velt::Session {

const std::string& GetBase64Alphabet();
// Always true; no bytes give the empty text.
bool EncodeBase64(const void* bytes, std::size_t count, std::string& out);
// Decodes up to the first "=" or character outside the alphabet (a line break ends the data); always true.
bool DecodeBase64(const char* text, std::size_t count, std::string& out);

// A new path named by a GUID in the temporary folder: "TMP", else "TMPDIR", else "/tmp". Creates nothing.
void MakeTempFilePath(std::string& out);
// Writes the text to a new temporary file that only the user can read (it may hold patient data) and returns its
// path in out; the caller removes it. A file that cannot be created or written throws with the reason.
void WriteTempFile(std::string& out, const std::string& text);
// Removes a file, ignoring every failure.
void RemoveFileNoThrow(const std::string& path) noexcept;

} // namespace Velt::Session
