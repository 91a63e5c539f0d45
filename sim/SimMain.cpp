// vozerore2-sim: plays a match from a script on standard input, without a window,
// and prints the game's state as JSON lines.
#include <iostream>

#include "runner/SimRunner.h"
#include "opponent/ComputerSeats.h"

int main()
{
    std::ios::sync_with_stdio(false);
    SimRunner runner(opponent::MakeComputerSeats);
    const int status = runner.Run(std::cin, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
