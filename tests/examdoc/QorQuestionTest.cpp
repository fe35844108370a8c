// QorQuestionTest
