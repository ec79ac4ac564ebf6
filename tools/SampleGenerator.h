#pragma once

#include <QString>
#include <cstdint>

// Makes a directory database of fictional but realistic staff records: Russian
// names of both genders, faculties and departments of a technical university,
// posts, degrees, dates, phones, e-mails and sites. The same seed gives the same file.
struct SampleOptions
{
    int records = 2745;
    QString version; // default "3.0 [N]"
    QString thanks;  // default: a few contributor names
    uint64_t seed = 1;
    bool thanksSet = false;
    bool versionSet = false;
};

// Writes a new database at path (an existing file is replaced). Returns false with
// an error text on failure.
bool generateSampleDatabase(const QString &path, const SampleOptions &options, QString *error = nullptr);
