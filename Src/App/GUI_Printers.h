#pragma once
// The print system's side of the configured printers: the names of the installed printers
// for the printer list, and making a configured printer the one a print job uses.
// Threads: window thread.

class QPrinter;
class TApp_Printer;

// Makes the printer list ask the print system for the installed printers.
void InstallSystemPrinters();

// When the entry's printer is installed (names compared without regard to case), sets it on
// the job with the given orientation and returns true; otherwise leaves the job unchanged.
bool SelectConfiguredPrinter(const TApp_Printer& printer, QPrinter& job, bool landscape);
