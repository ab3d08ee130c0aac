/*
 * Passes the arguments and standard streams to runCli, whose status becomes the exit status.
 */
#include "Cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    return runCli(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
