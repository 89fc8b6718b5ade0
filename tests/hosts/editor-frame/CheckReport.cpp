/*
 * Tallies checks into sections and a whole-run total, printing each failure the moment it is
 * checked. Each section() call first closes the open section, printing its own counts, and
 * printSummary() closes the last section before printing the run's totals. Output is flushed after
 * each section heading, failure and note, so a run that dies partway still shows how far it got.
 */
#include "CheckReport.h"

#include <cstdio>

// A section's counts are the run totals minus the totals saved when it opened: 15 passed now
// against 12 at the start prints 3 passed. Before the first section() call, inSection is false and
// nothing prints.
void CheckReport::closeSection() const
{
    if (inSection)
        std::printf ("  -> %d passed, %d failed\n", passed - passedAtSectionStart, failed - failedAtSectionStart);
}

void CheckReport::section (const std::string& title)
{
    closeSection();
    inSection = true;
    // Saved after closeSection(), so the previous section's tally is printed against its own
    // starting counts, not the new ones.
    passedAtSectionStart = passed;
    failedAtSectionStart = failed;
    std::printf ("\n== %s\n", title.c_str());
    std::fflush (stdout);
}

bool CheckReport::check (bool ok, const std::string& what, const std::string& detail)
{
    if (ok)
    {
        ++passed;
        return true;
    }
    ++failed;
    // An empty detail drops the parentheses, so the line never ends in "()".
    if (detail.empty())
        std::printf ("FAIL: %s\n", what.c_str());
    else
        std::printf ("FAIL: %s (%s)\n", what.c_str(), detail.c_str());
    std::fflush (stdout);
    return false;
}

void CheckReport::note (const std::string& text)
{
    std::printf ("  %s\n", text.c_str());
    std::fflush (stdout);
}

void CheckReport::printSummary()
{
    closeSection();
    inSection = false;
    std::printf ("\n%d passed, %d failed\n", passed, failed);
}
