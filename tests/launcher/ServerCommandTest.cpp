#include "launcher/ServerCommand.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerPath, BlankFolderMeansTheCurrentFolder)
{
    EXPECT_EQ(ServerPath(""), "WinVnc4.exe");
    EXPECT_EQ(ServerPath("   "), "WinVnc4.exe");
    EXPECT_EQ(ServerPath("/opt/vnc"), "/opt/vnc/WinVnc4.exe");
    EXPECT_EQ(ServerPath("/opt/vnc/"), "/opt/vnc/WinVnc4.exe");
    EXPECT_EQ(ServerPath("\t"), "\t/WinVnc4.exe");
}

struct CommandCase {
    const char* name;
    TServerCommand command;
    QString commandLine;
    QStringList arguments;
};

TEST(ServerCommand, CommandLinesAreBuiltExactly)
{
    const QString server = "WinVnc4.exe";
    const CommandCase cases[] = {
        {"start without arguments keeps the trailing space", StartServerCommand(server, ""),
         "WinVnc4.exe -noconsole ", {"-noconsole"}},
        {"start with x", StartServerCommand(server, "x"), "WinVnc4.exe -noconsole x", {"-noconsole", "x"}},
        {"start arguments split by the Windows rules", StartServerCommand(server, "-a \"b c\" d\\\"e"),
         "WinVnc4.exe -noconsole -a \"b c\" d\\\"e", {"-noconsole", "-a", "b c", "d\"e"}},
        {"connect host:port without arguments", ConnectServerCommand(server, "host:5500", ""),
         "WinVnc4.exe -connect host:5500 ", {"-connect", "host:5500"}},
        {"connect with arguments", ConnectServerCommand(server, "host:5500", "-shared -x"),
         "WinVnc4.exe -connect host:5500 -shared -x", {"-connect", "host:5500", "-shared", "-x"}},
        {"empty address gives no address argument", ConnectServerCommand(server, "", "-v"), "WinVnc4.exe -connect  -v",
         {"-connect", "-v"}},
        {"blank address gives no address argument", ConnectServerCommand(server, "   ", ""),
         "WinVnc4.exe -connect     ", {"-connect"}},
        {"blanks around the address only separate it", ConnectServerCommand(server, "  host:5500  ", ""),
         "WinVnc4.exe -connect   host:5500   ", {"-connect", "host:5500"}},
        {"address with blanks and quotes is one argument", ConnectServerCommand(server, "a \"b\" -c", ""),
         "WinVnc4.exe -connect a \"b\" -c ", {"-connect", "a \"b\" -c"}},
        {"program comes from the server path", ConnectServerCommand("/opt/vnc/WinVnc4.exe", "h", ""),
         "/opt/vnc/WinVnc4.exe -connect h ", {"-connect", "h"}},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(c.command.commandLine, c.commandLine) << c.name;
        EXPECT_EQ(c.command.arguments, c.arguments) << c.name;
    }
    EXPECT_EQ(ConnectServerCommand("/opt/vnc/WinVnc4.exe", "h", "").program, "/opt/vnc/WinVnc4.exe");
}

TEST(ServerCommand, AddressThatCouldBeAnOptionOrBreakALineIsRefused)
{
    const QString refused[] = {"-rfbauth", "-", "  -x", "host\n", "host:1\r", "ho\tst", QString("h") + QChar(0x7f),
                               QString("h") + QChar(0x85), QString(QChar(0))};
    for (const QString& address : refused) {
        try {
            ConnectServerCommand("WinVnc4.exe", address, "");
            ADD_FAILURE() << "accepted " << address.toStdString();
        } catch (const EVlException& error) {
            EXPECT_EQ(error.Message(), "Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.");
        }
    }
    // A hyphen inside a host name is no option.
    EXPECT_NO_THROW(ConnectServerCommand("WinVnc4.exe", "host-1:5900", ""));
}

} // namespace
