#pragma once

#include "ui/base/tfrmformatkakar.h"
#include "ui/base/tfrmsl.h"
#include "ui/data/formfields.h"

namespace stelmar::ui {

class DataGrid;
class NavigationBar;
class SearchBar;
class UpdateBar;

// "Definiowanie stawek rejestru VAT": the five VAT rates of the company in code order; name,
// percentage and activity change (edit, post, cancel), "Zwolniona" and "Kod stawki VAT  " are read
// only. OK commits trMain, "Anuluj" rolls it back.
class TfrmRejVat_stawki : public TfrmFormatkaKar
{
    Q_OBJECT

public:
    explicit TfrmRejVat_stawki(db::Session& session, QWidget* parent = nullptr);
    db::Dataset* qrStawki() const { return m_qrStawki; }
    UpdateBar* updateBar() const { return m_ubStawki; }
    DataGrid* grid() const { return m_grStawki; }
    QWidget* control(const QString& column) const { return m_fields.control(column); }

protected:
    void firstShown() override;

private:
    db::Dataset* m_qrStawki;
    UpdateBar* m_ubStawki = nullptr;
    DataGrid* m_grStawki = nullptr;
    FormFields m_fields;
};

// "Definiowanie sposobów płatności": the payment methods; every update-bar action, deleting asks
// "Czy na pewno chcesz wykasować te dane ???"; a method named on an invoice is kept. OK commits
// trMain, "Anuluj" rolls it back.
class TfrmFaKar_sposobzap : public TfrmFormatkaKar
{
    Q_OBJECT

public:
    explicit TfrmFaKar_sposobzap(db::Session& session, QWidget* parent = nullptr);
    db::Dataset* query() const { return m_query; }
    UpdateBar* updateBar() const { return m_ubSposob; }
    QWidget* control(const QString& column) const { return m_fields.control(column); }

protected:
    void firstShown() override;

private:
    db::Dataset* m_query;
    UpdateBar* m_ubSposob = nullptr;
    FormFields m_fields;
};

// "Nazwa prowadzonej firmy": the own company's name and address and its bank accounts. Pages
// "&Przeglądanie", "&Dane" and "Banki" (the account's fields and the company's accounts); the bars
// act on the accounts on "Banki" and on the companies elsewhere. OK commits trMain.
class TfrmKarFirmy : public TfrmSl
{
    Q_OBJECT

public:
    explicit TfrmKarFirmy(db::Session& session, QWidget* parent = nullptr);
    db::Dataset* qrFirmy() const { return m_qrFirmy; }
    db::Dataset* qrBanki() const { return m_qrBanki; }
    QWidget* banksPage() const { return dataPage2(); }
    QWidget* control(const QString& column) const;

private:
    void pageChanged();

    db::Dataset* m_qrFirmy;
    db::Dataset* m_qrBanki;
    FormFields m_companyFields;
    FormFields m_bankFields;
};

} // namespace stelmar::ui
