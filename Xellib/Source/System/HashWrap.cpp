#include "Xellib/Source/System/HashWrap.h"

#include "Xellib/Source/Resource/XmlAttribute.h"

CStringHash CStringHash::FromXmlAttribute(const CXmlAttribute& attribute) {
    return attribute.IsPresent() ? CStringHash(attribute.ToString("")) : CStringHash();
}
