#pragma once
// What poppler's tools (and qpdf, when installed) say of a PDF file.

#include <string>

namespace Velt::Testing {

// The standard output of a command line; empty when it fails. status, when given, receives the exit status.
std::string CommandOutput(const std::string& command, int* status = nullptr);
bool HaveTool(const std::string& name);
int PdfPageCount(const std::string& path);
// "595.276 x 841.89" and the like, from pdfinfo's "Page size" line.
std::string PdfPageSize(const std::string& path);
std::string PdfText(const std::string& path);
// Number of times the text occurs.
int Occurrences(const std::string& text, const std::string& what);

} // namespace Velt::Testing
