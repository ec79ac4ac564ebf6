#pragma once

#include "DirectoryStore.h"

// A group of writes stored together or not at all: begun on construction, rolled
// back when it goes out of scope without commit() (also on an exception).
class WriteTransaction
{
public:
    // Raises DataSourceError when the database cannot begin one.
    explicit WriteTransaction(DirectoryStore &store) : m_set(store) { m_set.beginGroup(); }
    ~WriteTransaction()
    {
        if (!m_done)
            m_set.rollbackGroup();
    }
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Raises DataSourceError when the group cannot be stored; it is then rolled back.
    void commit()
    {
        m_set.commitGroup();
        m_done = true;
    }

private:
    DirectoryStore &m_set;
    bool m_done = false;
};
