#pragma once

#include "core/app/documentaccess.h"
#include "core/documents/documentkinds.h"
#include "db/documents/editordatasets.h"

#include <QSet>
#include <QString>
#include <QVariant>

class QFormLayout;
class QWidget;

namespace stelmar {
class Messages;
}

namespace stelmar::db {
class Dataset;
class Session;
class Transaction;
class TransactionLink;
} // namespace stelmar::db

namespace stelmar::ui {

// What the parts of the document screen share: the session and its transaction (trMain), the
// kind the screen was opened with and what the main window allowed, the datasets of the screen,
// the site's settings the rules read, and the state of the document this opening works on. The
// header form, the lines controller, the rental contract page and the save coordinator each hold
// a reference to one context; TfrmWyd (the shell) owns it.
class DocumentScreenContext
{
public:
    // The datasets are built on `link`'s transaction, children of `datasetParent`; the master links
    // of lines, return rows and contract to the header are set.
    DocumentScreenContext(db::Session& session, db::TransactionLink& link,
                          const documents::DocumentKind& kind, const DocumentAccess& access,
                          QObject* datasetParent);

    db::Session& session() const { return m_session; }
    db::Transaction& transaction() const;
    db::TransactionLink& transactionLink() const { return m_link; }
    Messages& messages() const;
    const documents::DocumentKind& kind() const { return m_kind; }
    const DocumentAccess& access() const { return m_access; }
    const db::documents::DocumentEditorDatasets& ds() const { return m_ds; }
    // The dataset of that object name among the screen's (a lookup's list); null when none.
    db::Dataset* dataset(const QString& objectName) const;
    // When the screen is shown: the parameters of the current warehouse, working year and the
    // site's settings, the lists (places, target warehouses, work orders, cost centres, parties)
    // and the headers, of which only the last page is read. Throws DbError.
    void openLists();

    // The site's settings, read when the screen is built.
    bool mayEdit() const { return m_mayEdit; } // the kind's right to change saved documents
    bool valueRecords() const { return m_valueRecords; }
    bool belowStock() const { return m_belowStock; }
    bool multipleIssue() const; // WIELOKROTNE_WYDAWANIE: the picker again after each line
    const QString& authorizationMode() const { return m_authorizationMode; }

    // The kind's shapes the parts ask about.
    bool isReturn() const;
    bool isReceipt() const;
    bool isRental() const;
    bool isTransfer() const;
    bool isOutgoing() const { return m_kind.isOutgoing(); }

    // The document created since the screen opened (invalid: none) and whether its header was
    // posted; the party a new header starts with (liquidation, transfer).
    QVariant newKey;
    bool newStored = false;
    QVariant presetParty;
    // Tool records of lines deleted from saved documents, recounted by the save.
    QSet<int> removedTools;
    // The badge of the person last chosen or identified, offered to the confirmation.
    QString badge;
    // "Utwórz dokument likwidacji" is checked on a return.
    bool createLiquidation = false;

    bool headerEditing() const;
    bool isNewDocumentShown() const;
    // A generated MM+ is shown: it follows its MM- and is read only for everyone.
    bool derivedShown() const;
    // The header shown may be changed: the operator's new document, or a saved one with the edit right.
    bool headerEditable() const;
    bool linesEditable() const;
    // A new document of a kind the site confirms (AUTORYZACJA "T" or "P") is shown.
    bool authorizationDemanded() const;

private:
    db::Session& m_session;
    db::TransactionLink& m_link;
    const documents::DocumentKind& m_kind;
    DocumentAccess m_access;
    db::documents::DocumentEditorDatasets m_ds;
    bool m_mayEdit = false;
    bool m_valueRecords = false;
    bool m_belowStock = false;
    QString m_authorizationMode;
};

bool isEditing(const db::Dataset* ds);

// Rows of a form nested in other layouts of a page: a row is hidden with its caption, a caption
// changed, through the form row found in the page's layout tree (a control with a button beside it
// sits in a row layout of its own).
void setFormRowShown(QWidget* control, bool shown);
void setFormRowLabel(QWidget* control, const QString& text);

} // namespace stelmar::ui
