#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::fputs("The time clock's main screen is not part of this build yet.\n", stderr);
    return 0;
}
