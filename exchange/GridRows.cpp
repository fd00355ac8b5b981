/*
 * RowWalk looks up each column's field once, stops the data set's controls and moves it to the
 * first row. The caller then loops over atEnd(), texts() and next(), and the destructor moves the
 * data set back to the first row and turns its controls on again.
 */
#include "GridRows.h"

#include "store/DataSet.h"

namespace marubo::exchange {

RowWalk::RowWalk(store::DataSet& data, const QList<ExchangeColumn>& columns) : data_(data) {
    for (const ExchangeColumn& column : columns)
        fields_ << (column.fieldName.isEmpty() ? nullptr : data.findField(column.fieldName));
    data_.disableControls();
    // If first() or recordCount() throws, the constructor never finishes and the destructor never
    // runs, so the controls are turned on again here before the rethrow.
    try {
        data_.first();
        rowCount_ = data_.recordCount();
    } catch (...) {
        data_.enableControls();
        throw;
    }
}

RowWalk::~RowWalk() {
    // The walk's own failure, if any, is what gets reported.
    try {
        data_.first();
    } catch (...) {
    }
    // A separate try, so that the controls are turned on again even when first() has thrown.
    try {
        data_.enableControls();
    } catch (...) {
    }
}

bool RowWalk::atEnd() {
    return data_.eof();
}

void RowWalk::next() {
    data_.next();
}

QList<std::optional<QString>> RowWalk::texts() const {
    QList<std::optional<QString>> texts;
    texts.reserve(fields_.size());
    for (const store::Field* field : fields_) {
        if (field)
            texts << field->displayText();
        else
            texts << std::nullopt;
    }
    return texts;
}

} // namespace marubo::exchange
