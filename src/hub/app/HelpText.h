#pragma once

/// The versions of the program, the stack and the common library.
void PrintVersion();

/// The versions and the console keys.
void PrintHelp();

/// The command-line options.
void PrintUsage();
