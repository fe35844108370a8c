// ExhibitFormTest
