// Program entry. The main window arrives with its own issue; until then the
// program opens an empty window with the product's title.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName("FrmDUruzazivu");
    window.setWindowTitle("Orbisk Video Converter");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
