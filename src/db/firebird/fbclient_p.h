#pragma once

// Internal to the Firebird client layer: access to the client library and status handling.

#include "db/firebird/dberror.h"

#include <firebird/Interface.h>

namespace stelmar::db::fb {

// The master interface; prepares the private embedded runtime before the first call into fbclient.
// Throws DbError when the runtime cannot be prepared.
Firebird::IMaster* master();

// A fresh status object for one operation; disposed with the wrapper.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* operator&() { return &m_wrapper; }
    bool failed() const;
    // Throws DbError when the last call failed.
    void check(const QString& context = {});
    void clear() { m_wrapper.clearException(); }
    Firebird::IStatus* raw() { return m_status; }

private:
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Parameter blocks (DPB, TPB) built with IXpbBuilder, disposed with the object.
class Xpb
{
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    void tag(unsigned char tag);
    void integer(unsigned char tag, int value);
    void string(unsigned char tag, const QByteArray& value);
    unsigned length();
    const unsigned char* buffer();

private:
    Status m_status;
    Firebird::IXpbBuilder* m_builder = nullptr;
};

} // namespace stelmar::db::fb
