/*
 * Fills a new SQLite database with made-up university staff, then adds one OPTIONS row with a
 * version and a list of thanks. The values are combined from the tables below by a single random
 * generator seeded from options.seed, so the order of the draws is part of the result: adding or
 * removing one shifts what later fields and records get. The schema is created first, and the rows
 * follow in one transaction that is committed at the end.
 */
#include "SampleGenerator.h"

#include "data/Schema.h"

#include <QByteArray>
#include <QFile>
#include <sqlite3.h>

namespace {

// splitmix64: small, fast and the same on every platform.
struct Random
{
    uint64_t state;
    // The state advances by an odd constant and the result is mixed from a copy of it, so a start
    // at 0 works too. Overflow is wanted here: unsigned arithmetic wraps modulo 2^64.
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 and needs n above zero, since n is the divisor. The modulo favours small
    // results slightly, which does not show for the small ranges used here.
    int below(int n) { return int(next() % uint64_t(n)); }
    // N is deduced from the table, so a table can grow without a count to update. An entry listed
    // twice is picked about twice as often. The reference points into the table itself.
    template <typename T, size_t N> const T &pick(const T (&a)[N]) { return a[below(int(N))]; }
};

// Having both Russian forms lets the code choose by sex without grammar rules; a surname that does
// not inflect is simply repeated. latin is the ASCII form that goes into logins.
struct Surname
{
    const char *male;
    const char *female;
    const char *latin;
};

const Surname Surnames[] = {
    {"Иванов", "Иванова", "ivanov"},
    {"Петров", "Петрова", "petrov"},
    {"Сидоров", "Сидорова", "sidorov"},
    {"Смирнов", "Смирнова", "smirnov"},
    {"Кузнецов", "Кузнецова", "kuznetsov"},
    {"Попов", "Попова", "popov"},
    {"Васильев", "Васильева", "vasiliev"},
    {"Соколов", "Соколова", "sokolov"},
    {"Михайлов", "Михайлова", "mikhailov"},
    {"Новиков", "Новикова", "novikov"},
    {"Фёдоров", "Фёдорова", "fedorov"},
    {"Морозов", "Морозова", "morozov"},
    {"Волков", "Волкова", "volkov"},
    {"Алексеев", "Алексеева", "alekseev"},
    {"Лебедев", "Лебедева", "lebedev"},
    {"Семёнов", "Семёнова", "semenov"},
    {"Егоров", "Егорова", "egorov"},
    {"Павлов", "Павлова", "pavlov"},
    {"Козлов", "Козлова", "kozlov"},
    {"Степанов", "Степанова", "stepanov"},
    {"Николаев", "Николаева", "nikolaev"},
    {"Орлов", "Орлова", "orlov"},
    {"Андреев", "Андреева", "andreev"},
    {"Макаров", "Макарова", "makarov"},
    {"Никитин", "Никитина", "nikitin"},
    {"Захаров", "Захарова", "zakharov"},
    {"Зайцев", "Зайцева", "zaitsev"},
    {"Соловьёв", "Соловьёва", "soloviev"},
    {"Борисов", "Борисова", "borisov"},
    {"Яковлев", "Яковлева", "yakovlev"},
    {"Григорьев", "Григорьева", "grigoriev"},
    {"Романов", "Романова", "romanov"},
    {"Воробьёв", "Воробьёва", "vorobiev"},
    {"Сергеев", "Сергеева", "sergeev"},
    {"Кузьмин", "Кузьмина", "kuzmin"},
    {"Фролов", "Фролова", "frolov"},
    {"Александров", "Александрова", "aleksandrov"},
    {"Дмитриев", "Дмитриева", "dmitriev"},
    {"Королёв", "Королёва", "korolev"},
    {"Гусев", "Гусева", "gusev"},
    {"Киселёв", "Киселёва", "kiselev"},
    {"Ильин", "Ильина", "ilyin"},
    {"Максимов", "Максимова", "maksimov"},
    {"Поляков", "Полякова", "polyakov"},
    {"Сорокин", "Сорокина", "sorokin"},
    {"Виноградов", "Виноградова", "vinogradov"},
    {"Ковалёв", "Ковалёва", "kovalev"},
    {"Белов", "Белова", "belov"},
    {"Медведев", "Медведева", "medvedev"},
    {"Антонов", "Антонова", "antonov"},
    {"Тарасов", "Тарасова", "tarasov"},
    {"Жуков", "Жукова", "zhukov"},
    {"Баранов", "Баранова", "baranov"},
    {"Филиппов", "Филиппова", "filippov"},
    {"Комаров", "Комарова", "komarov"},
    {"Давыдов", "Давыдова", "davydov"},
    {"Беляев", "Беляева", "belyaev"},
    {"Герасимов", "Герасимова", "gerasimov"},
    {"Богданов", "Богданова", "bogdanov"},
    {"Осипов", "Осипова", "osipov"},
    {"Сидоренко", "Сидоренко", "sidorenko"},
    {"Коваленко", "Коваленко", "kovalenko"},
    {"Шевченко", "Шевченко", "shevchenko"},
    {"Бондаренко", "Бондаренко", "bondarenko"},
    {"Крылов", "Крылова", "krylov"},
    {"Ершов", "Ершова", "ershov"},
    {"Щербаков", "Щербакова", "shcherbakov"},
    {"Чернов", "Чернова", "chernov"},
    {"Абрамов", "Абрамова", "abramov"},
    {"Юдин", "Юдина", "yudin"},
    {"Эйдельман", "Эйдельман", "eidelman"},
    {"Цветков", "Цветкова", "tsvetkov"},
    {"Успенский", "Успенская", "uspensky"},
    {"Покровский", "Покровская", "pokrovsky"},
    {"Вишневский", "Вишневская", "vishnevsky"},
    {"Хохлов", "Хохлова", "khokhlov"},
    {"Шилов", "Шилова", "shilov"},
    {"Дьячков", "Дьячкова", "dyachkov"},
    {"Ёлкин", "Ёлкина", "elkin"},
    {"Рябов", "Рябова", "ryabov"},
};

const char *const MaleNames[] = {"Александр", "Алексей",  "Андрей",     "Борис",   "Вадим",    "Валерий", "Василий",
                                 "Виктор",    "Владимир", "Геннадий",   "Георгий", "Григорий", "Дмитрий", "Евгений",
                                 "Иван",      "Игорь",    "Константин", "Леонид",  "Михаил",   "Николай", "Олег",
                                 "Павел",     "Пётр",     "Роман",      "Сергей",  "Юрий",     "Ярослав", "Анатолий"};
const char *const FemaleNames[] = {"Анна",   "Елена",   "Ольга",   "Наталья",   "Татьяна", "Ирина", "Светлана",
                                   "Марина", "Людмила", "Галина",  "Екатерина", "Юлия",    "Мария", "Нина",
                                   "Вера",   "Любовь",  "Надежда", "Валентина", "Оксана",  "Дарья", "Алёна"};

struct Patronymic
{
    const char *male;
    const char *female;
};
const Patronymic Patronymics[] = {
    {"Александрович", "Александровна"},
    {"Алексеевич", "Алексеевна"},
    {"Андреевич", "Андреевна"},
    {"Борисович", "Борисовна"},
    {"Викторович", "Викторовна"},
    {"Владимирович", "Владимировна"},
    {"Васильевич", "Васильевна"},
    {"Геннадьевич", "Геннадьевна"},
    {"Дмитриевич", "Дмитриевна"},
    {"Евгеньевич", "Евгеньевна"},
    {"Иванович", "Ивановна"},
    {"Игоревич", "Игоревна"},
    {"Михайлович", "Михайловна"},
    {"Николаевич", "Николаевна"},
    {"Олегович", "Олеговна"},
    {"Павлович", "Павловна"},
    {"Петрович", "Петровна"},
    {"Сергеевич", "Сергеевна"},
    {"Юрьевич", "Юрьевна"},
    {"Анатольевич", "Анатольевна"},
    {"Григорьевич", "Григорьевна"},
};

// Departments and subjects sit with their faculty so that a record's values agree. The sizes 4 and
// 5 are repeated as literals in the generator loop and have to change there too; a row with fewer
// entries would leave null pointers.
struct Faculty
{
    const char *name;
    const char *departments[4];
    const char *subjects[5];
};
const Faculty Faculties[] = {
    {"ФИТ",
     {"Информатики и вычислительной техники", "Программной инженерии", "Информационной безопасности",
      "Прикладной математики"},
     {"Программирование", "Базы данных", "Операционные системы", "Компьютерные сети", "Алгоритмы и структуры данных"}},
    {"ЭЭФ",
     {"Электроснабжения", "Электрических машин", "Теоретических основ электротехники", "Релейной защиты"},
     {"ТОЭ", "Электрические машины", "Электроснабжение", "Силовая электроника", "Релейная защита"}},
    {"МСФ",
     {"Технологии машиностроения", "Сопротивления материалов", "Теоретической механики", "Деталей машин"},
     {"Сопромат", "Теоретическая механика", "Детали машин", "Начертательная геометрия", "Технология металлов"}},
    {"ФРЭ",
     {"Радиотехники", "Микроэлектроники", "Антенн и распространения радиоволн", "Телекоммуникаций"},
     {"Радиотехнические цепи", "Схемотехника", "Микропроцессоры", "Теория сигналов", "Антенны"}},
    {"ХТФ",
     {"Общей химии", "Химической технологии", "Физической химии", "Экологии"},
     {"Общая химия", "Физическая химия", "Процессы и аппараты", "Экология", "Аналитическая химия"}},
    {"ФЕН",
     {"Высшей математики", "Физики", "Иностранных языков", "Философии"},
     {"Высшая математика", "Физика", "Английский язык", "Философия", "Линейная алгебра"}},
    {"ЭкФ",
     {"Экономики предприятия", "Менеджмента", "Бухгалтерского учёта", "Маркетинга"},
     {"Экономика", "Менеджмент", "Бухучёт", "Маркетинг", "Статистика"}},
};

const char *const Posts[] = {"профессор",
                             "доцент",
                             "доцент",
                             "старший преподаватель",
                             "старший преподаватель",
                             "ассистент",
                             "преподаватель",
                             "заведующий кафедрой",
                             "декан"};
const char *const Degrees[] = {"к.т.н.", "к.т.н.", "д.т.н.", "к.ф.-м.н.", "д.ф.-м.н.", "к.х.н.", "к.э.н.", "", ""};
const char *const Schools[] = {
    "МГТУ им. Н.Э. Баумана", "МЭИ", "МФТИ", "СПбГЭТУ «ЛЭТИ»", "ТПУ", "УрФУ", "НГТУ", "КНИТУ-КАИ", "МИФИ", "СамГТУ",
    "этот университет",      "МГУ"};
// Genitive forms, as they follow a day number: "5 марта 1961". The index runs from 0, so the
// numeric date format adds one.
const char *const Months[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                              "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char *const Comments[] = {"",
                                "",
                                "",
                                "",
                                "куратор группы",
                                "научный руководитель аспирантов",
                                "приём по вторникам",
                                "член учёного совета",
                                "ведёт кружок робототехники",
                                "в отпуске до сентября",
                                "консультации по четвергам, ауд. 214",
                                "автор учебного пособия",
                                "ответственный за практику, 2-й корпус"};

// Turns a table entry into a QByteArray with its own copy of the text. It makes no choice by sex
// and serves posts, degrees, schools and comments for men and women alike.
QByteArray male(const char *s)
{
    return QByteArray(s);
}

} // namespace

// Replaces the file at path; a failure after the file is created returns false and leaves it there
// unfinished. error may be null. With options.records at 0 the loop is skipped, but the OPTIONS
// row is still written.
bool generateSampleDatabase(const QString &path, const SampleOptions &options, QString *error)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    // Reads the message before closing, because it belongs to the connection. db is captured by
    // reference, as it is still null here and is set by the open call below. A failed open usually
    // leaves a handle that needs closing too.
    auto fail = [&](const char *what) {
        if (error)
            *error = QString::fromUtf8(what) + QStringLiteral(": ")
                     + QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close_v2(db);
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        return fail("open");
    // Without a journal or syncing the load is faster, but a failure cannot be rolled back. This
    // stands before BEGIN because SQLite does not change the journal mode inside a transaction.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    QString schemaError;
    if (!Schema::create(db, &schemaError)) {
        if (error)
            *error = schemaError;
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO ZARNE (NAME, KAFEDRA, FAK, WORK, ZVANIE, DATA_BORN, ADUCATION, TELEPHONE,"
                           " EMAIL, URL, COMMENT, PREDMET) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &ins, nullptr)
        != SQLITE_OK)
        return fail("prepare");

    Random rnd{options.seed * 0x2545F4914F6CDD1Dull + 7};
    QByteArray v[12];
    for (int i = 0; i < options.records; ++i) {
        const bool female = rnd.below(100) < 42;
        const Surname &sn = rnd.pick(Surnames);
        const Patronymic &pt = rnd.pick(Patronymics);
        const Faculty &fk = rnd.pick(Faculties);
        const QByteArray first = female ? QByteArray(rnd.pick(FemaleNames)) : QByteArray(rnd.pick(MaleNames));
        v[0] = QByteArray(female ? sn.female : sn.male) + ' ' + first + ' ' + (female ? pt.female : pt.male);
        v[1] = QByteArray(fk.departments[rnd.below(4)]);
        v[2] = QByteArray(fk.name);
        v[3] = male(rnd.pick(Posts));
        v[4] = male(rnd.pick(Degrees));
        // Years run from 1940 to 1997, and days stop at 28 so that the date exists in February
        // too. Day and month are drawn even when the format below uses the year alone.
        const int year = 1940 + rnd.below(58);
        const int day = 1 + rnd.below(28);
        const int month = rnd.below(12);
        switch (rnd.below(4)) {
        case 0: v[5] = QByteArray::number(year) + " г."; break;
        case 1: v[5] = QByteArray::number(day) + ' ' + Months[month] + ' ' + QByteArray::number(year); break;
        default:
            // About half of the rows land here, as draws 2 and 3 share it. Adding 100 and dropping
            // the first digit pads to two places: day 5 gives 105 and then "05", month index 2
            // gives 103 and then "03".
            v[5] = QByteArray::number(100 + day).mid(1) + '.' + QByteArray::number(101 + month).mid(1) + '.'
                   + QByteArray::number(year);
        }
        v[6] = male(rnd.pick(Schools));
        // About one row in five has no number. The last two pairs run from 00 to 89: draws of 5, 7
        // and 30 make "(495) 205-07-30".
        v[7] = rnd.below(5) == 0 ? QByteArray()
                                 : "(495) " + QByteArray::number(200 + rnd.below(800)) + '-'
                                       + QByteArray::number(100 + rnd.below(90)).mid(1) + '-'
                                       + QByteArray::number(100 + rnd.below(90)).mid(1);
        // Not unique: the counter repeats after 97 records, so record 100 gets the suffix 3, as
        // record 3 does. It is built for each row because the e-mail and the URL are left out
        // independently.
        const QByteArray login = QByteArray(sn.latin) + (female ? "a" : "") + '.' + QByteArray::number(i % 97);
        v[8] = rnd.below(4) == 0 ? QByteArray() : login + "@tu.example";
        v[9] = rnd.below(6) == 0 ? "https://staff.tu.example/" + login : QByteArray();
        v[10] = male(rnd.pick(Comments));
        v[11] = QByteArray(fk.subjects[rnd.below(5)]);
        if (rnd.below(3) == 0) {
            // If the first subject is entry 0, the second comes from entries 1 to 4 and differs
            // from it. Otherwise it comes from entries 2, 3, 4 or 0 and may hit the same one:
            // first subject 2 with a draw of 0 gives (1 + 1 + 0) % 5 = 2, and the test below then
            // leaves a single subject.
            const int base = int(v[11] == fk.subjects[0] ? 0 : 1);
            const char *second = fk.subjects[(base + 1 + rnd.below(4)) % 5];
            if (v[11] != second)
                v[11] += QByteArray(", ") + second;
        }
        // Parameters count from 1, hence c + 1. NULL is bound explicitly because sqlite3_reset
        // keeps old bindings, and a missing phone would otherwise repeat the previous person's.
        // SQLITE_TRANSIENT has SQLite copy the text, as v is overwritten for the next record.
        for (int c = 0; c < 12; ++c) {
            if (v[c].isEmpty())
                sqlite3_bind_null(ins, c + 1);
            else
                sqlite3_bind_text(ins, c + 1, v[c].constData(), int(v[c].size()), SQLITE_TRANSIENT);
        }
        // An INSERT returns no rows, so success is SQLITE_DONE. The statement is finalized before
        // fail closes the connection, which could not be fully released while the statement lived.
        if (sqlite3_step(ins) != SQLITE_DONE) {
            sqlite3_finalize(ins);
            return fail("insert");
        }
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);

    // versionSet tells a version given on purpose, even an empty one, from none given. The default
    // carries the record count: 2745 records make "3.0 [2745]".
    const QByteArray version =
        (options.versionSet ? options.version : QStringLiteral("3.0 [%1]").arg(options.records)).toUtf8();
    const QByteArray thanks =
        (options.thanksSet ? options.thanks : QStringLiteral("А.Лукин М.Сомова О.Тихонов И.Белых Д.Ершов")).toUtf8();
    sqlite3_stmt *opt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO OPTIONS (VERSION, THANKS) VALUES (?, ?)", -1, &opt, nullptr);
    sqlite3_bind_text(opt, 1, version.constData(), int(version.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(opt, 2, thanks.constData(), int(thanks.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(opt);
    sqlite3_finalize(opt);
    if (rc != SQLITE_DONE)
        return fail("options");
    // Has to come before the journal mode is changed again, since that needs the transaction to be
    // over.
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("commit");
    // Leave an ordinary rollback-journal database behind.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return true;
}
