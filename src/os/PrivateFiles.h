#pragma once

#include <QString>

class QFileDevice;

// The program's files hold staff PINs, the server's password and where the
// server is: they are their owner's alone, files 0600 in folders 0700. A file
// that exists keeps a mode stricter than that; a looser one loses the rest.

// Creates the folder and any missing parent 0700; folders that exist stay as
// they are. False when it is not a folder afterwards.
bool makePrivateFolder(const QString& path);

// The mode a file written at the path gets: 0600, or less where the file
// there now allows less.
unsigned privateModeFor(const QString& path);

// Gives an open file (a QSaveFile's temporary one too) the private mode of
// the path it ends up at, before anything is written into it.
bool makePrivate(QFileDevice& file, const QString& finalPath);

// Creates an empty file 0600 when there is none; otherwise restricts the one
// there. For files another library creates on its own (SQLite, PDF output).
bool makePrivateFile(const QString& path);
