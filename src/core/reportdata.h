#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace stelmar {

// The names of one record: a few dozen at most, looked up by a linear search in the order they were
// set. A QHash costs some kilobytes even for two entries, which made a report of 20 000 rows of
// five cells take 350 MB before it was printed; this keeps a record to its entries. The functions
// are QHash's, so records are used as they always were.
template <typename K, typename V> class RecordMap
{
public:
    using Entry = std::pair<K, V>;

    class const_iterator
    {
    public:
        const_iterator() = default;
        explicit const_iterator(const Entry* entry) : m_entry(entry) {}
        const K& key() const { return m_entry->first; }
        const V& value() const { return m_entry->second; }
        const V& operator*() const { return m_entry->second; }
        const V* operator->() const { return &m_entry->second; }
        const_iterator& operator++()
        {
            ++m_entry;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const Entry* m_entry = nullptr;
    };
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(Entry* entry) : m_entry(entry) {}
        const K& key() const { return m_entry->first; }
        V& value() const { return m_entry->second; }
        V& operator*() const { return m_entry->second; }
        V* operator->() const { return &m_entry->second; }
        iterator& operator++()
        {
            ++m_entry;
            return *this;
        }
        bool operator==(const iterator&) const = default;

    private:
        Entry* m_entry = nullptr;
    };

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    bool contains(const K& key) const { return indexOf(key) >= 0; }
    V value(const K& key, const V& fallback = V()) const
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? fallback : m_entries[i].second;
    }
    iterator insert(const K& key, const V& value)
    {
        qsizetype i = indexOf(key);
        if (i < 0) {
            m_entries.append(Entry(key, value));
            i = m_entries.size() - 1;
        } else {
            m_entries[i].second = value;
        }
        return iterator(m_entries.data() + i);
    }
    V& operator[](const K& key)
    {
        qsizetype i = indexOf(key);
        if (i < 0) {
            m_entries.append(Entry(key, V()));
            i = m_entries.size() - 1;
        }
        return m_entries[i].second;
    }
    V take(const K& key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return V();
        V value = std::move(m_entries[i].second);
        m_entries.removeAt(i);
        return value;
    }
    qsizetype remove(const K& key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return 0;
        m_entries.removeAt(i);
        return 1;
    }
    QList<K> keys() const
    {
        QList<K> result;
        for (const Entry& e : m_entries)
            result.append(e.first);
        return result;
    }
    const_iterator constFind(const K& key) const
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? cend() : const_iterator(m_entries.constData() + i);
    }
    const_iterator find(const K& key) const { return constFind(key); }
    iterator find(const K& key)
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? end() : iterator(m_entries.data() + i);
    }
    const_iterator cbegin() const { return const_iterator(m_entries.constData()); }
    const_iterator cend() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }
    iterator begin() { return iterator(m_entries.data()); }
    iterator end() { return iterator(m_entries.data() + m_entries.size()); }

    // The same keys with equal values, in whatever order they were inserted.
    bool operator==(const RecordMap& other) const
    {
        if (size() != other.size())
            return false;
        for (const Entry& e : m_entries) {
            const qsizetype i = other.indexOf(e.first);
            if (i < 0 || !(other.m_entries[i].second == e.second))
                return false;
        }
        return true;
    }

private:
    qsizetype indexOf(const K& key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return i;
        return -1;
    }

    QList<Entry> m_entries;
};

// The data of one printout as a plain structure: named values (QString, Decimal, qint64, QDate,
// QDateTime, bool; an empty QVariant prints as nothing) and named lists of records, each record with
// values and lists of its own (a heading with its tools). Services that gather a printout's data fill
// it; the print layer fills a template with it. Qt Core only, so services below the print layer can
// return it.
struct ReportRecord
{
    RecordMap<QString, QVariant> values;
    RecordMap<QString, QList<ReportRecord>> lists;

    ReportRecord& set(const QString& name, const QVariant& value)
    {
        values.insert(name, value);
        return *this;
    }
    // The list of that name, created empty when missing; append records to it.
    QList<ReportRecord>& list(const QString& name) { return lists[name]; }
};

using ReportData = ReportRecord;

// The company block every printout may use: the own company's row read at start-up and the operator
// at the program (surname, two blanks, first name).
struct CompanyBlock
{
    QString nazwa1;
    QString nazwa2;
    QString miasto;
    QString kodPocztowy;
    QString ulica;
    QString nip;
    QString operNazwisko;

    // Sets nazwa1, nazwa2, miasto, kod_pocztowy, ulica, nip and oper_nazwisko on `data`, leaving any
    // of them the data already holds (a document prints the operator who entered it).
    void addTo(ReportRecord& data) const
    {
        const auto add = [&data](const QString& name, const QString& value) {
            if (!data.values.contains(name))
                data.values.insert(name, value);
        };
        add(QStringLiteral("nazwa1"), nazwa1);
        add(QStringLiteral("nazwa2"), nazwa2);
        add(QStringLiteral("miasto"), miasto);
        add(QStringLiteral("kod_pocztowy"), kodPocztowy);
        add(QStringLiteral("ulica"), ulica);
        add(QStringLiteral("nip"), nip);
        add(QStringLiteral("oper_nazwisko"), operNazwisko);
    }
};

} // namespace stelmar
