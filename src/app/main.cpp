// Program entry: the main window in the program folder, which is the base of
// LibAV/, Languages/, Tmp/ and Options.ini.
#include <QApplication>

#include "app/widgets/FrmDUruzazivu.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orbisk::TFrmDUruzazivu window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
