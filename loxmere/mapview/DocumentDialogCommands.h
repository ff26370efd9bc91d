// The map windows' commands of the document dialogs: 1099 the Layers
// dialog, 1323 the Paste Documents dialog.
#pragma once

void InstallDocumentDialogCommands();
