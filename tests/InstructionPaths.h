#pragma once

#include <cstdio>

#include "engine/FastMath.h"

namespace trukotest
{
// Runs body (path) once on each instruction path this CPU runs, saying which it cannot, and
// goes back to the best path afterwards, whatever the body did.
template <typename Body>
void onEveryInstructionPath (Body&& body)
{
    struct BackToTheBest
    {
        ~BackToTheBest() { truko::useInstructionPath (truko::bestInstructionPath()); }
    } restore;

    for (auto path : { truko::InstructionPath::sse2, truko::InstructionPath::avx2 })
    {
        if (! truko::canRun (path))
        {
            std::printf ("(this CPU does not run the %s path)\n", truko::nameOf (path));
            continue;
        }
        truko::useInstructionPath (path);
        body (path);
    }
}
} // namespace trukotest
