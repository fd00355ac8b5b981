#pragma once

#include "util/UserError.h"

#include <QString>

namespace marubo {

// The start-up directory holds the remembered A-level path (HeadM), the work
// folder (WKData) and whatever the program writes by default. Where it lies
// depends on how the program was started:
//
// - The program file in the folder it was built in (the build tree, run.sh)
//   works in the current directory, as the batch commands do.
// - Anywhere else the program is installed: it works in the user's own data
//   folder, created on first start, so that nothing lands in the home folder's
//   root or beside a program file the user cannot write.
enum class StartPlace { CurrentFolder, UserDataFolder };

// The start-up directory could not be made or entered; message() is for the user.
class StartFolderError : public UserError {
public:
    using UserError::UserError;
};

// CurrentFolder exactly when `programFolder` is `buildFolder` (symbolic links
// resolved; a build folder that no longer exists matches nothing).
StartPlace startPlaceFor(const QString& programFolder, const QString& buildFolder);

// The user's own data folder: "marubo" under the XDG data home
// (~/.local/share/marubo unless XDG_DATA_HOME says otherwise); empty when the
// platform knows no such place.
QString userDataFolder();

// Makes the start-up directory the current directory, creating `userData`
// (and its missing parents) when it is the place, and returns it. Throws
// StartFolderError when that folder cannot be made or entered; the current
// directory is then unchanged.
QString enterStartFolder(StartPlace place, const QString& userData);

} // namespace marubo
