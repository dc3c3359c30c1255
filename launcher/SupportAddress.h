// The support centre's address as the VNC server is told it: one
// host[:port]. It comes from a remote document, so it is checked whole
// before anything starts.
#pragma once

#include <QString>

#include <optional>

inline constexpr int kMaxPort = 65535;

// A line split into its host and what follows the port's ":" (nothing when
// there is no ":"). A host in brackets (an IPv6 address, blanks before it
// allowed) ends at its "]"; any other host at the first ":".
struct THostPort {
    QString host;
    std::optional<QString> port;
};
THostPort SplitHostPort(const QString& line);

// Whether `address` is one host[:port]: the host a DNS name (labels of 1 to
// 63 letters, digits and inner "-", 253 characters in all, not all labels
// digits), a dotted IPv4 address or a bracketed IPv6 address; the port 1 to
// 65535 in decimal.
bool IsValidSupportAddress(const QString& address);
