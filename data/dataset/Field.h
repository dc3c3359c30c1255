// Fields: the typed columns of a dataset. A field owns no value; it reads and
// writes the record buffer its dataset's state selects (the active record,
// the key buffer, the record being calculated or filtered, the old, new or
// current value of a delta record).
#pragma once

#include "data/dataset/LifeRef.h"
#include "data/dataset/Variant.h"

#include <QString>

#include <functional>

class TDataSet;

// Ordinal order matters: change-log records store the number, and the memory
// query's type-range rule uses it.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};

// The type's name in the detail tables ("String", "Integer", "SQLTimeStamp").
QString FieldTypeName(TFieldType type);

// How a value of the type is held: which TVariant kind a field normalises to.
TVarKind FieldStorageKind(TFieldType type);
bool IsTextFieldType(TFieldType type);
bool IsNumericFieldType(TFieldType type);

enum TFieldKind { fkData, fkCalculated, fkLookup };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What a provider may use the field for when it writes changes back.
enum TProviderFlag { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = int;

// A column as a provider or a table definition describes it.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
};

class TField {
public:
    using TGetTextEvent = std::function<void(TField& sender, QString& text, bool displayText)>;
    using TSetTextEvent = std::function<void(TField& sender, const QString& text)>;

    TField(TDataSet& dataSet, const QString& name, TFieldType type, int size, TFieldKind kind);

    TDataSet& DataSet() const { return dataSet_; }
    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return kind_; }
    bool IsCalculated() const { return kind_ != fkData; }
    // Position in the dataset's field list, from 0. Setting it moves the
    // field there (clamped to the list), also while the dataset is open.
    int Index() const { return index_; }
    void SetIndex(int index);
    // Position among the data fields, from 1; 0 for calculated and lookup fields.
    int FieldNo() const { return fieldNo_; }

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Required() const { return required_; }
    void SetRequired(bool v) { required_ = v; }
    // The label a grid title shows; the field name until one is set.
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& v);
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    // A FormatFloat pattern for the DisplayText of numeric fields ("#" shows
    // 0 as nothing); empty shows the value as it is.
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& v);
    TProviderFlags ProviderFlags() const { return providerFlags_; }
    void SetProviderFlags(TProviderFlags v) { providerFlags_ = v; }

    // Lookup fields: the value of LookupResultField in the record of
    // LookupDataSet whose LookupKeyFields equal this dataset's KeyFields.
    TDataSet* LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet* v) { lookupDataSet_ = v; }
    const QString& LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const QString& v) { lookupKeyFields_ = v; }
    const QString& LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const QString& v) { lookupResultField_ = v; }
    const QString& KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString& v) { keyFields_ = v; }

    // Whether the field may be written now. A calculated or lookup field is
    // editable only with a negative Tag (the grids edit such fields and
    // route the text through OnSetText).
    bool CanModify() const;

    TVariant Value() const;
    void SetValue(const TVariant& v);
    bool IsNull() const { return Value().IsEmpty(); }
    void Clear() { SetValue(TVariant::Null()); }

    QString AsString() const;
    void SetAsString(const QString& v);
    std::int64_t AsInteger() const { return Value().ToInt(); }
    void SetAsInteger(std::int64_t v) { SetValue(TVariant(v)); }
    double AsFloat() const { return Value().ToDouble(); }
    void SetAsFloat(double v) { SetValue(TVariant(v)); }
    bool AsBoolean() const { return Value().ToBool(); }
    void SetAsBoolean(bool v) { SetValue(TVariant(v)); }
    double AsDateTime() const { return Value().ToDouble(); }
    void SetAsDateTime(double v) { SetValue(TVariant(TDateNumber{v})); }

    // The value before the pending changes, the value being written back
    // (unassigned when unchanged) and the value on the server during
    // reconciliation.
    TVariant OldValue() const;
    TVariant NewValue() const;
    TVariant CurValue() const;

    // Texts for editing (Text) and showing (DisplayText), through OnGetText
    // when it is set; SetText goes through OnSetText when it is set.
    QString Text() const;
    QString DisplayText() const;
    void SetText(const QString& text);
    const TGetTextEvent& OnGetText() const { return onGetText_; }
    void SetOnGetText(TGetTextEvent e) { onGetText_ = std::move(e); }
    const TSetTextEvent& OnSetText() const { return onSetText_; }
    void SetOnSetText(TSetTextEvent e) { onSetText_ = std::move(e); }

    // The value converted to this field's type: texts cut to Size, numbers
    // and dates parsed from texts (raises EConvertError, as it does for a
    // number outside the 16 or 32 bits of a SmallInt, Word or Integer).
    TVariant Normalized(const TVariant& v) const;
    // The same for a field of that name, type and size that need not exist.
    static TVariant Normalized(const QString& name, TFieldType type, int size, const TVariant& v);

    // For TLifeRef<TField>: references read null once the field is freed
    // (default fields are freed when their dataset closes).
    const TLifeToken<TField>& LifeToken() const { return life_; }

private:
    friend class TDataSet;
    QString GetText(bool display) const;
    void LayoutChanged();

    TDataSet& dataSet_;
    QString name_;
    TFieldType type_;
    int size_;
    TFieldKind kind_;
    int index_ = -1;
    int fieldNo_ = 0;
    int tag_ = 0;
    bool readOnly_ = false;
    bool visible_ = true;
    bool required_ = false;
    QString displayLabel_;
    int displayWidth_ = 0;
    TAlignment alignment_;
    TProviderFlags providerFlags_ = pfInUpdate | pfInWhere;
    TDataSet* lookupDataSet_ = nullptr;
    QString lookupKeyFields_, lookupResultField_, keyFields_;
    QString displayFormat_;
    TGetTextEvent onGetText_;
    TSetTextEvent onSetText_;
    TLifeToken<TField> life_{this};
};
