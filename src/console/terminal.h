// What differs between Windows and the other systems at the terminal: the text of the command
// line, the code page of the console and the command that clears the screen.
#pragma once

// Replaces argv by the arguments in UTF-8: on Windows argv holds them in the local code page,
// which cannot spell every file name, so they are taken from the wide command line instead.
// Elsewhere argv is already what the program uses and stays as it is.
void use_utf8_arguments(int& argc, char**& argv);

// Makes the console show and read UTF-8 text (Windows); elsewhere the terminal already does.
void use_utf8_console();

// Clears the terminal with the system's own command: clear, or cls through cmd on Windows.
void clear_terminal();
