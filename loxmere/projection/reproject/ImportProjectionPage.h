// The projection page of the import's "Import Options" sheet: the
// projection chooser (template 555) asking what system a file without one
// is in, with its datum conversion and input units.
#pragma once

// Makes the import's options sheet show the page for files found without
// a projection.
void InstallImportProjectionPage();
