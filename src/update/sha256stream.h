#pragma once

#include <QByteArray>
#include <memory>

// SHA-256 of bytes that arrive in pieces, so a download is hashed while it streams
// instead of being read back afterwards. Uses the system's libcrypto where the build
// found it (hardware SHA instructions where the processor has them), Qt's own code
// otherwise.
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream &) = delete;
    Sha256Stream &operator=(const Sha256Stream &) = delete;

    void reset();
    void add(const char *data, qint64 size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // Lower-case hex of the bytes added since the last reset(); the stream then starts over.
    QByteArray hexResult();

private:
    struct State;
    std::unique_ptr<State> _state;
};
