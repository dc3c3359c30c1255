/*
 * Checks how the remote-access server's path and command lines are put together. ServerPath joins
 * a folder to the fixed program name. StartServerCommand and ConnectServerCommand each return the
 * command as a single string and as a split argument list. ConnectServerCommand also validates the
 * address and throws EVlException, naming the address in a cut, escaped form.
 */
#include "launcher/ServerCommand.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerPath, BlankFolderMeansTheCurrentFolder)
{
    // An empty or all-space folder yields the bare program name, which is resolved against the
    // current folder.
    EXPECT_EQ(ServerPath(""), "WinVnc4.exe");
    EXPECT_EQ(ServerPath("   "), "WinVnc4.exe");
    EXPECT_EQ(ServerPath("/opt/vnc"), "/opt/vnc/WinVnc4.exe");
    EXPECT_EQ(ServerPath("/opt/vnc/"), "/opt/vnc/WinVnc4.exe");
    // A lone tab is not treated as blank here, so it is joined to the program name with a slash.
    EXPECT_EQ(ServerPath("\t"), "\t/WinVnc4.exe");
}

// One expected result: the full command line string and the argument list it should split into.
struct CommandCase {
    const char* name;
    TServerCommand command;
    QString commandLine;
    QStringList arguments;
};

// The command line keeps its trailing space when no extra arguments are given, while the argument
// list drops the empty part. Surrounding blanks on the address appear verbatim in the line but not
// in the arguments. Arguments are split by the Windows rules, so d\"e becomes d"e.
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
        {"blanks around the address only separate it", ConnectServerCommand(server, "  host:5500  ", ""),
         "WinVnc4.exe -connect   host:5500   ", {"-connect", "host:5500"}},
        {"bracketed IPv6 address", ConnectServerCommand(server, "[::1]:5500", ""), "WinVnc4.exe -connect [::1]:5500 ",
         {"-connect", "[::1]:5500"}},
        {"program comes from the server path", ConnectServerCommand("/opt/vnc/WinVnc4.exe", "h", ""),
         "/opt/vnc/WinVnc4.exe -connect h ", {"-connect", "h"}},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(c.command.commandLine, c.commandLine) << c.name;
        EXPECT_EQ(c.command.arguments, c.arguments) << c.name;
    }
    // The program itself is passed through exactly as given and is not rebuilt from the folder.
    EXPECT_EQ(ConnectServerCommand("/opt/vnc/WinVnc4.exe", "h", "").program, "/opt/vnc/WinVnc4.exe");
}

TEST(ServerCommand, AddressThatIsNotOneHostAndPortIsRefusedByName)
{
    const struct {
        const char* name;
        QString address;
        QString shown;
    } cases[] = {
        {"could be an option", "-rfbauth", "-rfbauth"},
        {"breaks a line", "host:1\r", "host:1\\r"},
        {"tab inside", "ho\tst", "ho\\tst"},
        {"blanks and quotes", "a \"b\" -c", "a \"b\" -c"},
        {"second colon", "host:5500:extra", "host:5500:extra"},
        {"port out of range", "host:65536", "host:65536"},
        {"invisible character", QString("ho") + QChar(0x200b) + "st", "ho\\u{200B}st"},
        {"empty", "", ""},
        {"very long: cut", QString(10000, u'a'), QString(100, u'a') + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        try {
            ConnectServerCommand("WinVnc4.exe", c.address, "");
            // Reaching this line means no exception was thrown for an address that should be
            // refused.
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const EVlException& error) {
            EXPECT_EQ(error.Message(), "Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.\r\r"
                                       "La dirección del centro de soporte \"" + c.shown + "\" no es válida.")
                << c.name;
        }
    }
    // A hyphen inside a host name is no option.
    EXPECT_NO_THROW(ConnectServerCommand("WinVnc4.exe", "host-1:5900", ""));
}

} // namespace
