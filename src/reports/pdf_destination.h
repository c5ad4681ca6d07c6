#pragma once

#include <string>

#include <QString>

// Where the program's PDF files go, and what the user is told once one is there.

// The PDF folder as the settings hold it (AppData:DIR_PDF, code page 1252), ending in its
// separator; "" (the current folder) when it is not set.
std::string PdfFolderSetting();

// The PDF folder as an absolute native path, made when it is missing so that a file dialog can
// open in it and a file be written there.
QString PdfFolderPath();

// "El PDF se guardó en:" and the file's absolute native path on a line of its own, in an
// information box.
void SayPdfSaved(const QString& path);
