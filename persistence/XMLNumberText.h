#pragma once
// Parameter values as text in the XML documents: six decimals, '.' as decimal point, whatever
// locale the host process runs under (printf and strtod follow the process locale, so a host
// running in German would write "0,500000" and read "0.5" back as 0).

#include <optional>
#include <string>

namespace ferrolith {

// "%f" formatting without the locale: six decimals; a value that rounds to zero is "0.000000".
std::string FormatXMLNumber(double value);

// Reads a value as "%lf" reads it (leading blanks, optional sign, trailing text ignored), with
// '.' as decimal point. A missing or non-numeric text reads as 0.0. NaN, infinities and values
// outside the double range give no value: a document holding them is refused.
std::optional<double> ParseXMLNumber(const char* text);

} // namespace ferrolith
