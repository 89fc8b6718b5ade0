#pragma once

#include <string>

// Tallies the checks of one run and prints each failure as it happens, so the log reads as a
// list of exactly what a host saw wrong.
class CheckReport
{
public:
    // Starts a group of checks; the previous group closes with its own tally.
    void section (const std::string& title);
    // Returns ok, so a caller can skip checks that depend on this one.
    bool check (bool ok, const std::string& what, const std::string& detail = {});
    void note (const std::string& text);
    void printSummary();

    int passedCount() const { return passed; }
    int failedCount() const { return failed; }

private:
    void closeSection() const;

    int passed = 0;
    int failed = 0;
    int passedAtSectionStart = 0;
    int failedAtSectionStart = 0;
    bool inSection = false;
};
