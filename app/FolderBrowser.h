#pragma once

#include <QString>

class QWidget;

namespace marubo {

// Asks for a folder; behind an interface so that tests can give the answer.
class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    // The full path of the chosen folder, empty when the user cancels. The
    // dialog opens at `startFolder`, an existing folder.
    virtual QString chooseFolder(QWidget* parent, const QString& startFolder) = 0;
};

// The toolkit's folder dialog titled "フォルダ参照": existing folders only,
// shown in the folder that holds `startFolder`, with `startFolder` chosen, so
// that it or a folder beside it (another year's data) is one click away.
class DialogFolderBrowser final : public FolderBrowser {
public:
    QString chooseFolder(QWidget* parent, const QString& startFolder) override;
};

} // namespace marubo
